#include "engine/core/Random.h"

#include "engine/core/Context.h"

#include <random>
#include <utility>

namespace Engine {

struct RandomState {
    // The one place the process draws entropy: the default seed of the engine's generator.
    std::mt19937 generator{std::random_device{}()};
};

TOVIK_ENGINE_STATE(RandomState)

namespace {

std::mt19937& Generator() {
    return Context::Current().Get<RandomState>().generator;
}

} // namespace

void Random::InitState(uint32_t seed) {
    Generator().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(Generator());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) {
        std::swap(minInclusive, maxInclusive);
    }
    // Both ends included: scale a 24-bit integer draw onto the closed interval.
    uint32_t bits = Generator()() >> 8;
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

uint32_t Random::NextUInt() {
    return Generator()();
}

} // namespace Engine
