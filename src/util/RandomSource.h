#pragma once
// A random stream other than the engine's generator, for framework draws that must repeat per
// simulated player or run off the main thread. The draws keep the engine generator's promises.
namespace Tovik {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Integers in [minInclusive, maxExclusive); minInclusive when the range is empty.
    virtual int Range(int minInclusive, int maxExclusive) = 0;
    // Reals in [minInclusive, maxInclusive].
    virtual float Range(float minInclusive, float maxInclusive) = 0;
};

} // namespace Tovik
