/*
 * Gives data records the shared game, player and configuration objects, asking Pool again on each
 * call; the record passed in is not used.
 */
#include "data/IDataExt.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"

namespace Tovik {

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
