/*
 * Keeps a weak handle to the screen that stands for the game state and derives the win from it, so
 * no separate flag can disagree with the screen.
 */
#include "game/GamePlayGroup.h"

#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "ui/ScreenLevelWin.h"
#include "ui/ScreenUI.h"
#include "ui/UIGroup.h"

namespace Tovik {

void GamePlayGroup::SetGameState(ScreenUI* screen) {
    m_GameState = Engine::Ref<ScreenUI>(screen);
}

bool GamePlayGroup::IsWin() const {
    auto ui = UI();
    ScreenUI* state = m_GameState.Get();
    // The null test on state matters: without it, a missing win screen would equal a cleared state
    // and count as a win.
    return ui && state && static_cast<ScreenUI*>(ui->ScreenLevelWin().Get()) == state;
}

void GamePlayGroup::SetFinishPlay() {
    EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN);
}

void GamePlayGroup::SetNewLevel(int) {}

void GamePlayGroup::LocateGroup() {
    Pool::Set<GamePlayGroup>(this);
}

} // namespace Tovik
