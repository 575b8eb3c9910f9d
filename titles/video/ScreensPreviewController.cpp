/*
 * Keeps games following one another through events: starting up raises NEW_GAME, and each
 * END_LEVEL_ADS raises it again. A LEVEL_WIN only adds a level to the player data and does not
 * start the next game.
 */
#include "titles/video/ScreensPreviewController.h"

#include "data/PlayerSecret.h"
#include "engine/core/Debug.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"

namespace Tovik {

void ScreensPreviewController::LocateController() {
    Controllers::Add<ScreensPreviewController>(this);
}

void ScreensPreviewController::BehaviourStart() {
    EventController::RaiseEvent(EventList::GamePlay::NEW_GAME);
}

void ScreensPreviewController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::GamePlay::LEVEL_WIN) {
        // Without player data the win goes uncounted, but the loop still continues.
        if (auto player = PlayerData()) {
            player->AddLevel();
        }
    } else if (gameEvent == EventList::GamePlay::END_LEVEL_ADS) {
        Engine::Debug::Log("ScreensPreview: next game");
        EventController::RaiseEvent(EventList::GamePlay::NEW_GAME);
    }
}

} // namespace Tovik
