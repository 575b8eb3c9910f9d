#pragma once
// Random draws from a generator object of its own.
#include "engine/core/Vector.h"
#include "util/PseudoRandom.h"

#include <utility>
#include <vector>

namespace Tovik {

class RandomPro {
public:
    RandomPro() = default;
    explicit RandomPro(int seed) : m_RNG(seed) {}

    // Both ends included.
    int RangeFromTo(int min, int max) { return static_cast<int>(m_RNG.NextInRange(min, int64_t{max} + 1)); }
    // max excluded.
    int Range(int min, int max) { return m_RNG.Next(min, max); }
    // The draw is rounded to single precision, so max itself is possible.
    float Range(float min, float max) { return min + (max - min) * static_cast<float>(m_RNG.NextDouble()); }

    // Throws std::out_of_range on an empty list.
    template <class T> T& Sample(std::vector<T>& list) {
        return list.at(static_cast<size_t>(Range(0, static_cast<int>(list.size()))));
    }

    template <class List> void Shuffle(List& list) { ShuffleWith(m_RNG, list); }

    // A uniform point of the cube from -1 to 1 on each axis, not limited to the unit ball.
    Engine::Vector3 InsideUnitSphere();

    // Fisher-Yates from the end, one draw per position.
    template <class List> static void ShuffleWith(PseudoRandom& rng, List& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = rng.Next(n);
            --n;
            using std::swap;
            swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }

private:
    PseudoRandom m_RNG;
};

} // namespace Tovik
