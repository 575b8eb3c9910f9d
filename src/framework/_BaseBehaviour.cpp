#include "framework/_BaseBehaviour.h"

#include "framework/GameConfig.h"
#include "framework/Pool.h"

namespace Tovik {

std::shared_ptr<GameConfig> _BaseBehaviour::Config() {
    return Pool::Get<GameConfig>();
}

} // namespace Tovik
