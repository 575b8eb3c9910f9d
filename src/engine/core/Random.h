#pragma once
// The engine's global generator. Seeded once at start-up; InitState makes a run repeatable.
#include <cstdint>

namespace Engine {

class Random {
public:
    static void InitState(uint32_t seed);
    // Integers in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Reals in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // A real in [0, 1].
    static float Value();
    static uint32_t NextUInt();
};

} // namespace Engine
