#include "framework/_BaseBehaviour.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/GameConfig.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace Tovik {

std::shared_ptr<ServicesController> _BaseBehaviour::Services() {
    return Controllers::Get<ServicesController>();
}

std::shared_ptr<Tovik::Game> _BaseBehaviour::Game() {
    return Pool::Get<Tovik::Game>();
}

std::shared_ptr<PlayerSecret> _BaseBehaviour::PlayerData() {
    return Pool::Get<PlayerSecret>();
}

std::shared_ptr<GameConfig> _BaseBehaviour::Config() {
    return Pool::Get<GameConfig>();
}

} // namespace Tovik
