#pragma once
// Random draws from the engine's generator, and one seeded draw.
#include "engine/core/Vector.h"
#include "util/Bounds.h"

#include <functional>

class RandomHelper {
public:
    // max excluded.
    static int Range(int min, int max);
    // Both ends included.
    static float Range(float min, float max);
    // The same answer for the same three arguments every time.
    static int RangeWithSeed(int seed, int min, int max);
    // x, y and z drawn in that order between the box's minimum and maximum.
    static Engine::Vector3 RandomPointInBounds(const Tovik::Bounds& bounds);
    // A point of a box collision volume (size and centre in the object's own space), carried into world
    // space by `localToWorld` (the object's position, rotation and scale).
    static Engine::Vector3
    GetRandomPointInsideCollider(Engine::Vector3 size, Engine::Vector3 center,
                                 const std::function<Engine::Vector3(Engine::Vector3)>& localToWorld);
};
