#pragma once
// One simulated player's random stream, fixed by (seed, player index) alone, so a player draws
// the same whichever shard, thread or order runs it: the framework's generator under a seed mixed
// from the two. Not thread-safe; one per player.
#include "util/PseudoRandom.h"
#include "util/RandomSource.h"

#include <cstdint>

namespace Tovik::Sim {

class SimRandom final : public RandomSource {
public:
    SimRandom(uint64_t seed, uint64_t player)
        : m_Bits(PseudoRandom::FromSeed64(seed * 0x9E3779B97F4A7C15ull ^
                                          (player + 1) * 0xD1B54A32D192ED03ull)) {}

    uint64_t Next() { return m_Bits.NextBits(); }
    // In [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double probability) { return Unit() < probability; }

    int Range(int minInclusive, int maxExclusive) override {
        if (maxExclusive <= minInclusive) {
            return minInclusive;
        }
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        const auto offset = static_cast<uint64_t>((static_cast<unsigned __int128>(Next()) * span) >> 64);
        return static_cast<int>(minInclusive + static_cast<int64_t>(offset));
    }
    // Both ends included, as the engine's generator: a 24-bit draw scaled onto the interval.
    float Range(float minInclusive, float maxInclusive) override {
        if (maxInclusive < minInclusive) {
            const float swap = minInclusive;
            minInclusive = maxInclusive;
            maxInclusive = swap;
        }
        const float t = static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
        return minInclusive + (maxInclusive - minInclusive) * t;
    }

private:
    PseudoRandom m_Bits;
};

} // namespace Tovik::Sim
