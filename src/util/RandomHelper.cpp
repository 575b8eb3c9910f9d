/*
 * Forwards plain draws to the engine's generator and builds box points from one draw per axis;
 * only RangeWithSeed uses a generator of its own.
 */
#include "util/RandomHelper.h"

#include "engine/core/Random.h"
#include "util/PseudoRandom.h"

int RandomHelper::Range(int min, int max) {
    return Engine::Random::Range(min, max);
}

float RandomHelper::Range(float min, float max) {
    return Engine::Random::Range(min, max);
}

int RandomHelper::RangeWithSeed(int seed, int min, int max) {
    // The generator is temporary, so the engine's sequence does not move; min > max throws
    // std::out_of_range.
    return Tovik::PseudoRandom(seed).Next(min, max);
}

Engine::Vector3 RandomHelper::RandomPointInBounds(const Tovik::Bounds& bounds) {
    Engine::Vector3 lo = bounds.Min();
    Engine::Vector3 hi = bounds.Max();
    float x = Engine::Random::Range(lo.x, hi.x);
    float y = Engine::Random::Range(lo.y, hi.y);
    float z = Engine::Random::Range(lo.z, hi.z);
    return {x, y, z};
}

Engine::Vector3 RandomHelper::GetRandomPointInsideCollider(
    Engine::Vector3 size, Engine::Vector3 center,
    const std::function<Engine::Vector3(Engine::Vector3)>& localToWorld) {
    float x = Engine::Random::Range(-size.x / 2, size.x / 2);
    float y = Engine::Random::Range(-size.y / 2, size.y / 2);
    float z = Engine::Random::Range(-size.z / 2, size.z / 2);
    // The centre is added before the transform because it is in the object's own space too.
    return localToWorld(Engine::Vector3(x, y, z) + center);
}
