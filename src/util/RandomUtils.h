#pragma once
// Random picks for game code: Sample and WeightRandom draw from the engine's generator, Shuffle and
// SampleWithSeed from one shared generator object.
#include "engine/core/Random.h"
#include "util/PseudoRandom.h"
#include "util/RandomPro.h"

#include <stdexcept>
#include <vector>

class RandomUtils {
public:
    // Throws std::out_of_range on an empty list.
    template <class T> static T& Sample(std::vector<T>& list) {
        return list.at(static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(list.size()))));
    }

    // Replaces the shared generator with one seeded with `seed`; later Shuffle calls continue its sequence.
    template <class T> static T& SampleWithSeed(std::vector<T>& list, int seed) {
        rng() = Tovik::PseudoRandom(seed);
        if (list.empty()) {
            throw std::out_of_range("RandomUtils::SampleWithSeed: the list is empty");
        }
        return list[static_cast<size_t>(rng().Next(static_cast<int>(list.size())))];
    }

    template <class List> static void Shuffle(List& list) { Tovik::RandomPro::ShuffleWith(rng(), list); }

    // The first index at which a draw from 0 to the sum is below the running total; 0 when none is.
    static int WeightRandom(const std::vector<float>& listWeight);

    // The shared generator, made without a seed on first use.
    static Tovik::PseudoRandom& rng();
};
