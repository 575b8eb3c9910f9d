#include "data/Game.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Tovik {

int Game::TimeFinishLevel() const {
    // Saturated: a span of centuries does not fit an int and must not wrap into a small one.
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(timeEndLevel - timeStartLevel).count();
    return static_cast<int>(
        std::clamp<int64_t>(seconds, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace Tovik
