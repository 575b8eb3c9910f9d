/*
 * Holds the shared generator and makes the weighted pick.
 */
#include "util/RandomUtils.h"

Tovik::PseudoRandom& RandomUtils::rng() {
    static Tovik::PseudoRandom generator;
    return generator;
}

int RandomUtils::WeightRandom(const std::vector<float>& listWeight) {
    float sum = 0;
    for (float w : listWeight) {
        sum += w;
    }
    float r = Engine::Random::Range(0.0f, sum);
    float total = 0;
    for (size_t i = 0; i < listWeight.size(); ++i) {
        total += listWeight[i];
        // The strict comparison passes over zero weights: with 0, 5 a draw of 0 gives index 1.
        if (r < total) {
            return static_cast<int>(i);
        }
    }
    return 0;
}
