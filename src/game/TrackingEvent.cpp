/*
 * Builds the parameters of the level events in layers: each GetParams takes its base's map and
 * adds its own keys. Records come from the event's own handles or the pool at the time of asking,
 * so the values are those of that moment, not of the event's construction.
 */
#include "game/TrackingEvent.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "engine/core/Debug.h"
#include "framework/GameConfig.h"
#include "framework/Pool.h"
#include "game/GamePlayGroup.h"

namespace Tovik::TrackingEvent {

Engine::Ref<Tovik::Game> Game::DataGame() const {
    // A held handle whose target is gone also reads null and falls through to the pool.
    return m_DataGame ? m_DataGame : Pool::Get<Tovik::Game>();
}

Engine::Ref<PlayerSecret> Game::DataPlayer() const {
    return m_DataPlayer ? m_DataPlayer : Pool::Get<PlayerSecret>();
}

Engine::Ref<GamePlayGroup> Game::DataGamePlay() const {
    return m_DataGamePlay ? m_DataGamePlay : Pool::Get<GamePlayGroup>();
}

Engine::Ref<GameConfig> Game::DataConfig() const {
    return m_DataConfig ? m_DataConfig : Pool::Get<GameConfig>();
}

AnalyticParamsPtr Level::GetParams() const {
    AnalyticParamsPtr params = Game::GetParams();
    auto player = DataPlayer();
    (*params)["level"] = player ? player->levelTracking : 1;
    return params;
}

AnalyticParamsPtr GameOver::GetParams() const {
    AnalyticParamsPtr params = Level::GetParams();
    int time = 0;
    auto game = DataGame();
    // A default DateTime stands for a start that was never stamped.
    if (!game || game->timeStartLevel == DateTime()) {
        // Without a start the difference would be the whole calendar, not a level.
        Engine::Debug::LogWarning("GameOver: the level's start time was never set; reporting time 0");
    } else {
        time = game->TimeFinishLevel();
    }
    (*params)["time"] = time;
    // Tests whether a result was given, not whether it was a win; a carried false is still used as
    // it is.
    if (m_IsWin) {
        (*params)["isWin"] = *m_IsWin;
    } else {
        auto gamePlay = DataGamePlay();
        (*params)["isWin"] = gamePlay ? gamePlay->IsWin() : false;
    }
    return params;
}

} // namespace Tovik::TrackingEvent
