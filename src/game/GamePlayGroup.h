#pragma once
// The gameplay group: the screen that stands for the current game state, and the operations
// gameplay code calls to end a level. Pooled under its own type. Main thread only.
#include "engine/render/Camera.h"
#include "engine/core/Object.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tovik {

class ScreenUI;

class GamePlayGroup : public _BaseBehaviour, public IGroup {
public:
    Engine::Ref<Engine::Camera> mainCamera;
    Engine::Ref<Engine::Camera> uiCamera;

    ScreenUI* GameState() const { return m_GameState.Get(); }
    void SetGameState(ScreenUI* screen);
    // The state is the UI group's win screen.
    bool IsWin() const;
    // Ends the level as won: raises "GamePlay.LEVEL_WIN".
    void SetFinishPlay();
    // Called at every new game with the player's level; nothing to do in this game.
    void SetNewLevel(int level);
    void LocateGroup() override;

    BOOST_DESCRIBE_CLASS(GamePlayGroup, (), (mainCamera, uiCamera), (), ())

private:
    Engine::Ref<ScreenUI> m_GameState;
};

} // namespace Tovik
