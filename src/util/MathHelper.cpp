/*
 * Implements index picks, component-wise vector arithmetic and a float-to-int rounding rule. The
 * ratio overloads share one template, which draws either from the engine's generator or from a
 * caller's RandomSource. Rounding is done in double and ends in Saturate, so results stay within
 * the int range.
 */
#include "util/MathHelper.h"

#include "engine/core/Random.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Gives the engine's static generator the same Range calls as a RandomSource, so IndexByRatio can
// take either.
struct EngineDraws {
    int Range(int minInclusive, int maxExclusive) { return Engine::Random::Range(minInclusive, maxExclusive); }
    float Range(float minInclusive, float maxInclusive) { return Engine::Random::Range(minInclusive, maxInclusive); }
};

// Walks a running total until it reaches the draw. Ratios 1, 0, 3 sum to 4: a draw of 0.5 gives
// index 0, and a draw of 2.5 gives index 2.
template <class Number, class Draws = EngineDraws>
int IndexByRatio(std::span<const Number> ratio, int itemLength, Draws&& random = {}) {
    if (ratio.empty()) {
        return random.Range(0, itemLength);
    }
    float sum = 0;
    for (Number r : ratio) {
        sum += static_cast<float>(r);
    }
    float draw = random.Range(0.0f, sum);
    float total = 0;
    for (size_t i = 0; i < ratio.size(); ++i) {
        // The comparison below is inclusive, so without this skip ratios 0, 5 and a draw of
        // exactly 0 would pick index 0.
        if (ratio[i] <= 0) {
            continue;
        }
        total += static_cast<float>(ratio[i]);
        if (draw <= total) {
            return static_cast<int>(i);
        }
    }
    return random.Range(0, itemLength);
}

// The clamp comes before the cast because converting an out-of-range double to int is undefined;
// NaN has no place in the range and becomes 0.
int Saturate(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

int MathHelper::ClampInt(int value, int min, int max) {
    if (value < min) {
        value = min;
    }
    if (value > max) {
        value = max;
    }
    return value;
}

Engine::Vector3 MathHelper::DivideVector(Engine::Vector3 a, Engine::Vector3 b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}

Engine::Vector3 MathHelper::MultiplyVector(Engine::Vector3 a, Engine::Vector3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

void MathHelper::SetRandomSeed(int seed) {
    Engine::Random::InitState(static_cast<uint32_t>(seed));
}

int MathHelper::GetRandomIndexByRatioList(std::span<const int> ratio, int itemLength) {
    return IndexByRatio(ratio, itemLength);
}

int MathHelper::GetRandomIndexByRatioList(std::span<const float> ratio, int itemLength) {
    return IndexByRatio(ratio, itemLength);
}

int MathHelper::GetRandomIndexByRatioList(std::span<const int> ratio, int itemLength, Tovik::RandomSource& random) {
    return IndexByRatio(ratio, itemLength, random);
}

// One list shared by all callers, so its contents last only until the next use.
std::vector<int>& MathHelper::listTemp() {
    static std::vector<int> list;
    return list;
}

int MathHelper::GetRandomIndexByList(const std::vector<int>& listUsed, int itemCount) {
    std::vector<int>& free = listTemp();
    free.clear();
    for (int i = 0; i < itemCount; ++i) {
        if (std::find(listUsed.begin(), listUsed.end(), i) == listUsed.end()) {
            free.push_back(i);
        }
    }
    // With 0 and 2 used out of 4 items, the list holds 1 and 3, and the draw picks a position in
    // it.
    return free.at(static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(free.size()))));
}

int MathHelper::RoundCeilToInt(float f) {
    double v = f;
    double t = std::trunc(v);
    // Catches positive halves only: 2.5 gives 3, while -2.5 leaves -0.5 here and ends as -2
    // through the even rule below.
    if (v - t == 0.5) {
        return Saturate(t + 1);
    }
    // Nearest, halves to the even neighbour, whatever the floating-point environment says.
    double lower = std::floor(v);
    double diff = v - lower;
    if (diff < 0.5) {
        return Saturate(lower);
    }
    if (diff > 0.5) {
        return Saturate(lower + 1);
    }
    return Saturate(std::fmod(lower, 2.0) == 0 ? lower : lower + 1);
}

int MathHelper::RoundCeilToIntGreaterZero(float f) {
    int result = RoundCeilToInt(f);
    // Only 0 is replaced: 0.2 gives 1, but -3 stays -3.
    return result == 0 ? 1 : result;
}
