/*
 * Looks the shared objects up on every call, the services hub through Controllers and the rest
 * through Pool, so a replaced record or newly registered group is seen at once. Pool makes a
 * missing default-constructible record on first read, but a missing component reads null.
 */
#include "framework/_BaseBehaviour.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/Controllers.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"
#include "game/GamePlayGroup.h"
#include "services/ServicesController.h"
#include "ui/UIGroup.h"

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

Engine::Ref<GamePlayGroup> _BaseBehaviour::GamePlay() {
    return Pool::Get<GamePlayGroup>();
}

Engine::Ref<UIGroup> _BaseBehaviour::UI() {
    return Pool::Get<UIGroup>();
}

} // namespace Tovik
