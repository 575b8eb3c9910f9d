/*
 * Runs the level loop from events: BehaviourStart raises NEW_GAME, and OnEventRaise routes that to
 * NewGame and a win or loss to GameOverSteps. The state screen is set before either runs, because
 * the outcome is read back from it through the gameplay group. Level events report levelTracking,
 * copied from the player's level at the start, rather than the counter that a win moves on.
 */
#include "game/GameController.h"

#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "engine/core/Debug.h"
#include "engine/input/Input.h"
#include "engine/replay/Replay.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "game/GamePlayGroup.h"
#include "game/TrackingEvent.h"
#include "services/ServicesController.h"
#include "ui/ConfettiGroup.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"
#include "ui/UIGroup.h"

#include <string>

namespace Tovik {

namespace Play = EventList::GamePlay;

void GameController::LocateController() {
    Controllers::Add<GameController>(this);
}

void GameController::BehaviourAwake() {
    Engine::Input::SetMultiTouchEnabled(false);
    // Zero means no field is held, so waking again does not add a second one; the destructor
    // relies on the same test.
    if (m_ReplayField == 0) {
        // Read every frame of a recording: the record is looked up again only once the one held
        // reads null (replaced).
        m_ReplayField = Engine::Replay::AddStateField("level", [player = Engine::Ref<PlayerSecret>()]() mutable {
            if (!player) {
                player = PlayerData();
            }
            // A missing player record is reported as -1 rather than skipped.
            return player ? static_cast<int64_t>(player->level) : int64_t{-1};
        });
    }
}

GameController::~GameController() {
    if (m_ReplayField != 0) {
        Engine::Replay::RemoveStateField(m_ReplayField);
    }
}

void GameController::BehaviourStart() {
    EventController::RaiseEvent(Play::NEW_GAME);
}

bool GameController::IsLevelMilestone(int level) {
    const std::string text = std::to_string(level);
    int64_t m = 1;
    // Starts at 1 so that m gains a zero for each character after the first. Level 20 gives m = 10
    // and remainder 0, a milestone; 25 leaves 5, so it is not. For -5 the sign counts, m is 10 and
    // the remainder is -5. The longest int text has 11 characters, making m ten billion, which
    // needs the 64 bits.
    for (size_t i = 1; i < text.size(); ++i) {
        m *= 10;
    }
    return static_cast<int64_t>(level) % m == 0;
}

void GameController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == Play::NEW_GAME) {
        SetState(Pool::Get<ScreenInGame>().Get(), "ScreenInGame");
        NewGame();
    } else if (gameEvent == Play::LEVEL_WIN) {
        // Must come before GameOverSteps, which asks the group whether the state is the win
        // screen; with the in-game screen still set, the win would not be counted.
        SetState(Pool::Get<ScreenLevelWin>().Get(), "ScreenLevelWin");
        GameOverSteps(true);
        if (auto confetti = Pool::Get<ConfettiGroup>()) {
            confetti->ShowConfetti();
        } else {
            Engine::Debug::LogWarning("GameController: no confetti group has registered; the win plays none");
        }
    } else if (gameEvent == Play::LEVEL_LOSE) {
        SetState(Pool::Get<ScreenLevelLose>().Get(), "ScreenLevelLose");
        GameOverSteps(false);
    } else if (gameEvent == Play::LEVEL_SKIP) {
        // Both branches end in LEVEL_WIN, so a skipped level takes the whole win path, including
        // the counter move; the direct raise covers a missing group.
        if (auto gamePlay = GamePlay()) {
            gamePlay->SetFinishPlay();
        } else {
            EventController::RaiseEvent(Play::LEVEL_WIN);
        }
    }
}

void GameController::SetState(ScreenUI* screen, std::string_view screenName) {
    auto gamePlay = GamePlay();
    if (!gamePlay) {
        Engine::Debug::LogWarning(
            "GameController: no gameplay group has registered; the game state is not kept");
        return;
    }
    if (!screen) {
        Engine::Debug::LogWarning("GameController: no " + std::string(screenName) +
                                  " under the UI group; the game state is cleared");
    }
    // A null screen is passed on deliberately: it clears the previous state, so GameOverSteps
    // falls back to the event's own result instead of judging by a stale screen.
    gamePlay->SetGameState(screen);
}

void GameController::NewGame() {
    auto game = Game();
    auto player = PlayerData();
    game->SetTimeStartLevel();
    // Must precede PushLevelStart, which takes the level it reports from levelTracking.
    player->levelTracking = player->level;
    PushLevelStart();
    if (auto gamePlay = GamePlay()) {
        gamePlay->SetNewLevel(player->level);
    }
}

void GameController::PushLevelStart() {
    auto hub = Services();
    auto player = PlayerData();
    const int level = player->levelTracking;
    if (!hub) {
        Engine::Debug::LogWarning("GameController: the services hub is not registered; level " +
                                  std::to_string(level) + " is not reported");
    }
    if (hub) {
        hub->PushEvent(TrackingEvent::PlayLevel());
    }
    // A retry of the same level sends only the plain level event. With levelFirstTime at 3,
    // starting level 4 stores 4 and sends both; starting 4 again sends one. The value is stored
    // even without a hub, so a first play that went unreported is not reported as first later.
    if (level != player->levelFirstTime) {
        player->levelFirstTime = level;
        if (hub) {
            hub->PushEvent(TrackingEvent::PlayLevelFirstTime());
            hub->SetUserProperty("Level", std::to_string(level));
        }
    }
    // Outside the first-time test, so each start of level 10 pushes "play_level_10", retries
    // included.
    if (hub && IsLevelMilestone(level)) {
        hub->PushEvent("play_level_" + std::to_string(level), 1, nullptr);
    }
}

void GameController::GameOverSteps(bool isWinEvent) {
    auto game = Game();
    auto player = PlayerData();
    game->SetTimeEndLevel();
    // The state screen decides, as long as the pieces are there to decide it: a win whose win
    // screen or gameplay group is missing still counts.
    auto gamePlay = GamePlay();
    // False when the group is missing or its screen is null or destroyed; the flag from the event
    // then decides.
    const bool stateKnown = gamePlay && gamePlay->GameState();
    const bool isWin = stateKnown ? gamePlay->IsWin() : isWinEvent;
    if (isWin) {
        player->AddLevel();
    }
    // Raised after AddLevel, so the save is asked for once the counter has moved.
    EventController::RaiseEvent(EventList::SAVE_DATA);
    if (auto hub = Services()) {
        // With a known state the event reads the result from the group itself. Otherwise the
        // result must be carried along, since the group would answer false even for a win.
        hub->PushEvent(stateKnown ? TrackingEvent::GameOver() : TrackingEvent::GameOver(isWin));
    } else {
        Engine::Debug::LogWarning(
            "GameController: the services hub is not registered; the level end is not reported");
    }
}

} // namespace Tovik
