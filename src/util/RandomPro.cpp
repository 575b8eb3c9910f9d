/*
 * Stretches three draws from [0, 1) to the cube's range; rounding to float can reach 1.
 */
#include "util/RandomPro.h"

namespace Tovik {

Engine::Vector3 RandomPro::InsideUnitSphere() {
    float x = static_cast<float>(2 * m_RNG.NextDouble() - 1);
    float y = static_cast<float>(2 * m_RNG.NextDouble() - 1);
    float z = static_cast<float>(2 * m_RNG.NextDouble() - 1);
    return {x, y, z};
}

} // namespace Tovik
