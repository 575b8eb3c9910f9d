#pragma once
// One simulated player's random stream, fixed by (seed, player index) alone, so a player draws
// the same whichever shard, thread or order runs it. xoshiro256** seeded through SplitMix64.
// Not thread-safe; one per player.
#include "util/RandomSource.h"

#include <cstdint>

namespace Tovik::Sim {

class SimRandom final : public RandomSource {
public:
    SimRandom(uint64_t seed, uint64_t player) {
        uint64_t x = seed * 0x9E3779B97F4A7C15ull ^ (player + 1) * 0xD1B54A32D192ED03ull;
        for (uint64_t& word : m_State) {
            word = SplitMix(x);
        }
    }

    uint64_t Next() {
        const uint64_t result = Rotl(m_State[1] * 5, 7) * 9;
        const uint64_t t = m_State[1] << 17;
        m_State[2] ^= m_State[0];
        m_State[3] ^= m_State[1];
        m_State[1] ^= m_State[2];
        m_State[0] ^= m_State[3];
        m_State[2] ^= t;
        m_State[3] = Rotl(m_State[3], 45);
        return result;
    }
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
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t m_State[4];
};

} // namespace Tovik::Sim
