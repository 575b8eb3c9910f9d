/*
 * Writes the level into the label and turns clicks on the three buttons into gameplay events.
 */
#include "ui/ScreenInGame.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "framework/EventController.h"
#include "framework/EventList.h"

namespace Tovik {

void ScreenInGame::SetLevel(int level) {
    Engine::Text* label = txtLevel.Get();
    if (!label) {
        Engine::Debug::LogError("ScreenInGame " + gameObject().Path() + ": txtLevel is not set");
        return;
    }
    label->SetText("LEVEL " + std::to_string(level));
}

void ScreenInGame::Start() {
    // Must come before SetEvent, which looks in this list while wiring. Restart then switches
    // itself off on a click, and the win and lose buttons stay on.
    listButtonHideOnClick.push_back(btnRestart);
    SetEvent(btnRestart, [] { EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS); });
    SetEvent(btnLevelWin, [] { EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN); });
    SetEvent(btnLevelLose, [] { EventController::RaiseEvent(EventList::GamePlay::LEVEL_LOSE); });
}

} // namespace Tovik
