#include "data/IDataExt.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/Controllers.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace Tovik {

Engine::Ref<ServicesController> IDataExt::Services(const IData&) {
    return Controllers::Get<ServicesController>();
}

Engine::Ref<Tovik::Game> IDataExt::Game(const IData&) {
    return Pool::Get<Tovik::Game>();
}

Engine::Ref<PlayerSecret> IDataExt::PlayerData(const IData&) {
    return Pool::Get<PlayerSecret>();
}

Engine::Ref<GameConfig> IDataExt::Config(const IData&) {
    return Pool::Get<GameConfig>();
}

} // namespace Tovik
