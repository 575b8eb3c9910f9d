#pragma once
// The level loop: on a new game it stamps the start and pushes the level-start analytics; on a
// win or loss it stamps the end, moves the level counter, asks for a save and pushes the
// game-over event. Main thread only, inside event deliveries.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <cstdint>
#include <string_view>

namespace Tovik {

class ScreenUI;

class GameController : public _BaseBehaviour,
                       public IController,
                       public IEventListener,
                       public IEventAwake,
                       public IEventStart {
public:
    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    void BehaviourAwake() override;
    ~GameController() override;
    void BehaviourStart() override;

    // Whether a level pushes its milestone event: levels 1-9, then 10, 20, ..., 90, then 100,
    // 200, ... (the level divided by ten to the power of its digit count less one, a minus sign
    // counted as a digit, leaves no remainder). In 64 bits, so every int has an answer.
    static bool IsLevelMilestone(int level);

private:
    void SetState(ScreenUI* screen, std::string_view screenName);
    void NewGame();
    void PushLevelStart();
    void GameOverSteps(bool isWinEvent);
    int m_ReplayField = 0; // the level counter in a replay's state summary
};

} // namespace Tovik
