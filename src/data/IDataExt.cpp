#include "data/IDataExt.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/GameConfig.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace Tovik {

std::shared_ptr<ServicesController> IDataExt::Services(const IData&) {
    return Controllers::Get<ServicesController>();
}

std::shared_ptr<Tovik::Game> IDataExt::Game(const IData&) { return Pool::Get<Tovik::Game>(); }

std::shared_ptr<PlayerSecret> IDataExt::PlayerData(const IData&) { return Pool::Get<PlayerSecret>(); }

std::shared_ptr<GameConfig> IDataExt::Config(const IData&) { return Pool::Get<GameConfig>(); }

} // namespace Tovik
