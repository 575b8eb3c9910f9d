#include "data/IDataExt.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"

namespace Tovik {

std::shared_ptr<Tovik::Game> IDataExt::Game(const IData&) { return Pool::Get<Tovik::Game>(); }

std::shared_ptr<PlayerSecret> IDataExt::PlayerData(const IData&) { return Pool::Get<PlayerSecret>(); }

std::shared_ptr<GameConfig> IDataExt::Config(const IData&) { return Pool::Get<GameConfig>(); }

} // namespace Tovik
