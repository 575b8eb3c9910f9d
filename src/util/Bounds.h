#pragma once
// An axis-aligned box: centre and half-extents.
#include "engine/core/Vector.h"

namespace Tovik {

struct Bounds {
    Engine::Vector3 center;
    Engine::Vector3 extents;

    Engine::Vector3 Min() const { return center - extents; }
    Engine::Vector3 Max() const { return center + extents; }
};

} // namespace Tovik
