/*
 * Answers each NEW_GAME event by restarting the clip and then invoking onNewGame, so bound actions
 * run after the restart. If the holder or its player component is absent, only the restart is
 * skipped.
 */
#include "titles/video/VideoLevelController.h"

#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "titles/video/MyVideoPlayer.h"

namespace Tovik {

void VideoLevelController::LocateController() {
    Controllers::Add<VideoLevelController>(this);
}

void VideoLevelController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent != EventList::GamePlay::NEW_GAME) {
        return;
    }
    if (Engine::GameObject* holder = videoPlayer.Get()) {
        if (auto* player = holder->GetComponent<MyVideoPlayer>()) {
            player->Restart();
        }
    }
    onNewGame.Invoke();
}

} // namespace Tovik
