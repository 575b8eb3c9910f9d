#pragma once
// A seedable pseudo-random generator object (xoshiro256**). The same seed gives the same sequence
// within one build; nothing stored or exchanged depends on the exact numbers.
#include <cstdint>

namespace Tovik {

class PseudoRandom {
public:
    // Seeded from the engine's generator, so a run seeded through the engine repeats.
    PseudoRandom();
    explicit PseudoRandom(int seed);

    // Uniform in [0, maxExclusive); 0 when maxExclusive is 0. Throws std::out_of_range when negative.
    int Next(int maxExclusive);
    // Uniform in [minInclusive, maxExclusive); minInclusive when they are equal. Throws std::out_of_range
    // when minInclusive > maxExclusive.
    int Next(int minInclusive, int maxExclusive);
    // Uniform in [0, 1).
    double NextDouble();
    // The same as Next(min, max) over a 64-bit span, for bounds one past the int range.
    int64_t NextInRange(int64_t minInclusive, int64_t maxExclusive);

    // A stream from a full 64-bit seed, and its raw 64-bit draws, for callers that shape their own.
    static PseudoRandom FromSeed64(uint64_t seed);
    uint64_t NextBits();

private:
    struct Unseeded {};
    explicit PseudoRandom(Unseeded) {}
    void Seed(uint64_t seed);

    uint64_t m_State[4];
};

} // namespace Tovik
