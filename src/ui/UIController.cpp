/*
 * Listens for three gameplay events and asks the UI group to show the matching screen. ShowScreen
 * accepts a missing screen, so the results of the getters go straight to it.
 */
#include "ui/UIController.h"

#include "data/PlayerSecret.h"
#include "engine/core/Debug.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"
#include "ui/UIGroup.h"

namespace Tovik {

void UIController::LocateController() {
    Controllers::Add<UIController>(this);
}

void UIController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    namespace Play = EventList::GamePlay;
    // Checked before the group is looked up, so unrelated events raised without a UI log no error.
    if (gameEvent != Play::NEW_GAME && gameEvent != Play::LEVEL_WIN && gameEvent != Play::LEVEL_LOSE) {
        return;
    }
    auto ui = UI();
    if (!ui) {
        Engine::Debug::LogError("UIController " + gameObject().Path() + ": no UI group has registered");
        return;
    }
    if (gameEvent == Play::NEW_GAME) {
        auto screen = ui->ScreenInGame();
        ui->ShowScreen(screen.Get());
        if (screen) {
            auto player = PlayerData();
            // Level 1 stands in when there is no player data. The label is set even if the screen
            // was already showing.
            screen->SetLevel(player ? player->level : 1);
        }
    } else if (gameEvent == Play::LEVEL_WIN) {
        ui->ShowScreen(ui->ScreenLevelWin().Get());
    } else {
        ui->ShowScreen(ui->ScreenLevelLose().Get());
    }
}

} // namespace Tovik
