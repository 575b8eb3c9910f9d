#include "framework/_BaseBehaviour.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/Controllers.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace Tovik {

Engine::Ref<ServicesController> _BaseBehaviour::Services() {
    return Controllers::Get<ServicesController>();
}

Engine::Ref<Tovik::Game> _BaseBehaviour::Game() {
    return Pool::Get<Tovik::Game>();
}

Engine::Ref<PlayerSecret> _BaseBehaviour::PlayerData() {
    return Pool::Get<PlayerSecret>();
}

Engine::Ref<GameConfig> _BaseBehaviour::Config() {
    return Pool::Get<GameConfig>();
}

} // namespace Tovik
