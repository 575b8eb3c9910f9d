#include "data/Game.h"

namespace Tovik {

int Game::TimeFinishLevel() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(timeEndLevel - timeStartLevel).count());
}

} // namespace Tovik
