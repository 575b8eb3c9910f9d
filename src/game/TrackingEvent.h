#pragma once
// The game's tracking events: the level events the game flow pushes and the debug menu's two.
// Each reads the shared records from the pool when it is asked for its parameters. Main thread only.
#include "engine/core/Object.h"
#include "services/analytics/AnalyticEvent.h"

#include <optional>
#include <string>

namespace Tovik {
struct Game;
struct PlayerSecret;
class GamePlayGroup;
class GameConfig;
} // namespace Tovik

namespace Tovik::TrackingEvent {

class Game : public AnalyticEvent {
public:
    std::string Name() const override { return "GAME"; }

    // The field when set, otherwise the pool's instance.
    Engine::Ref<Tovik::Game> DataGame() const;
    Engine::Ref<PlayerSecret> DataPlayer() const;
    Engine::Ref<GamePlayGroup> DataGamePlay() const;
    Engine::Ref<GameConfig> DataConfig() const;

protected:
    Engine::Ref<Tovik::Game> m_DataGame;
    Engine::Ref<PlayerSecret> m_DataPlayer;
    Engine::Ref<GamePlayGroup> m_DataGamePlay;
    Engine::Ref<GameConfig> m_DataConfig;
};

class Level : public Game {
public:
    std::string Name() const override { return "LEVEL"; }
    // Adds "level": the player's levelTracking.
    AnalyticParamsPtr GetParams() const override;
};

class PlayLevel : public Level {
public:
    std::string Name() const override { return "play_level"; }
};

class PlayLevelFirstTime : public Level {
public:
    std::string Name() const override { return "play_level_first_time"; }
};

class GameOver : public Level {
public:
    // "isWin" read from the gameplay group when asked.
    GameOver() = default;
    // "isWin" as the flow knows it, for a level ended while the state screens are missing.
    explicit GameOver(bool isWin) : m_IsWin(isWin) {}

    std::string Name() const override { return "game_over"; }
    // Adds "time" (whole seconds of the level; 0 when its start was never stamped) and "isWin".
    AnalyticParamsPtr GetParams() const override;

private:
    std::optional<bool> m_IsWin;
};

class OpenCheat : public AnalyticEvent {
public:
    std::string Name() const override { return "open_cheat"; }
};

class UnlockCheat : public AnalyticEvent {
public:
    std::string Name() const override { return "unlock_cheat"; }
};

} // namespace Tovik::TrackingEvent
