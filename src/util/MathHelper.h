#pragma once
// Integer clamping, component-wise vector arithmetic, picks by ratio and a rounding rule.
#include "engine/core/Vector.h"
#include "util/RandomSource.h"

#include <span>
#include <vector>

class MathHelper {
public:
    // Raised to min first, then lowered to max, so max wins when min > max.
    static int ClampInt(int value, int min, int max);
    static Engine::Vector3 DivideVector(Engine::Vector3 a, Engine::Vector3 b);
    static Engine::Vector3 MultiplyVector(Engine::Vector3 a, Engine::Vector3 b);
    static void SetRandomSeed(int seed);

    // An index picked by ratio (entries that are not positive never win); a uniform index below
    // itemLength when the ratios are missing or empty, or when negative entries leave none chosen.
    static int GetRandomIndexByRatioList(std::span<const int> ratio, int itemLength);
    static int GetRandomIndexByRatioList(std::span<const float> ratio, int itemLength);
    // The same pick from another stream than the engine's.
    static int GetRandomIndexByRatioList(std::span<const int> ratio, int itemLength, Tovik::RandomSource& random);

    // A uniform index below itemCount that listUsed does not hold; throws std::out_of_range when none is
    // free.
    static int GetRandomIndexByList(const std::vector<int>& listUsed, int itemCount);

    // Positive halves go up, every other value to the nearest integer with halves to even.
    static int RoundCeilToInt(float f);
    // As RoundCeilToInt, but 0 becomes 1.
    static int RoundCeilToIntGreaterZero(float f);

    static std::vector<int>& listTemp();
};
