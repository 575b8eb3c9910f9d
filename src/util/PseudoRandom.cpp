/*
 * Expands a 64-bit seed into four words of state and derives integer and real draws from the raw
 * bits that NextBits makes of them. Both Next overloads narrow the result of NextInRange, whose
 * bounds are int values there, so the cast loses nothing.
 */
#include "util/PseudoRandom.h"

#include "engine/core/Random.h"

#include <stdexcept>

namespace Tovik {
namespace {

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

PseudoRandom::PseudoRandom() {
    Seed((static_cast<uint64_t>(Engine::Random::NextUInt()) << 32) | Engine::Random::NextUInt());
}

PseudoRandom::PseudoRandom(int seed) {
    // Sign extension gives each int seed its own 64-bit value.
    Seed(static_cast<uint64_t>(static_cast<int64_t>(seed)));
}

PseudoRandom PseudoRandom::FromSeed64(uint64_t seed) {
    // The tag constructor avoids the default one, which would take draws from the engine's
    // generator.
    PseudoRandom random{Unseeded{}};
    random.Seed(seed);
    return random;
}

// SplitMix advances the local seed on each call, so the four words differ and cannot all be zero,
// a state the generator would never leave.
void PseudoRandom::Seed(uint64_t seed) {
    for (uint64_t& s : m_State) {
        s = SplitMix(seed);
    }
}

uint64_t PseudoRandom::NextBits() {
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

int PseudoRandom::Next(int maxExclusive) {
    if (maxExclusive < 0) {
        throw std::out_of_range("PseudoRandom::Next: maxExclusive must not be negative");
    }
    return static_cast<int>(NextInRange(0, maxExclusive));
}

int PseudoRandom::Next(int minInclusive, int maxExclusive) {
    return static_cast<int>(NextInRange(minInclusive, maxExclusive));
}

int64_t PseudoRandom::NextInRange(int64_t minInclusive, int64_t maxExclusive) {
    if (minInclusive > maxExclusive) {
        throw std::out_of_range("PseudoRandom::Next: minInclusive must not be greater than maxExclusive");
    }
    const uint64_t span = static_cast<uint64_t>(maxExclusive - minInclusive);
    // Returns without drawing, so the state does not advance, and a zero span never reaches the
    // modulo.
    if (span <= 1) {
        return minInclusive;
    }
    // Rejection keeps every value equally likely.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    // For a span of 10, UINT64_MAX % 10 is 5, so the six highest raw values are drawn again.
    uint64_t bits;
    do {
        bits = NextBits();
    } while (bits >= limit);
    return minInclusive + static_cast<int64_t>(bits % span);
}

double PseudoRandom::NextDouble() {
    // Keeps the top 53 bits, which a double holds exactly; the largest result is 1 - 2^-53.
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

} // namespace Tovik
