#include "framework/_BaseBehaviour.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"

namespace Tovik {

std::shared_ptr<GameConfig> _BaseBehaviour::Config() {
    return Pool::Get<GameConfig>();
}

} // namespace Tovik
