/*
 * Passes pointer presses, drags and releases on the knob to the video player. Start looks the
 * player component up once on the object set for it and logs an error if there is none; each
 * handler then checks the reference and the player's enabled state before forwarding, so otherwise
 * the event is dropped.
 */
#include "titles/video/Knob.h"

#include "engine/core/Debug.h"
#include "titles/video/MyVideoPlayer.h"

namespace Tovik {

void Knob::Start() {
    if (videoPlayer) {
        videoPlayerScript = Engine::Ref<MyVideoPlayer>(videoPlayer->GetComponent<MyVideoPlayer>());
    }
    if (!videoPlayerScript) {
        Engine::Debug::LogError("Knob " + gameObject().Path() +
                                ": no MyVideoPlayer on videoPlayer; the knob does nothing");
    }
}

// A player switched off (its parts missing) hears nothing either.
void Knob::OnMouseDown() {
    if (MyVideoPlayer* player = videoPlayerScript.Get(); player && player->IsEnabled()) {
        player->KnobOnPressDown();
    }
}

void Knob::OnMouseDrag() {
    if (MyVideoPlayer* player = videoPlayerScript.Get(); player && player->IsEnabled()) {
        player->KnobOnDrag();
    }
}

void Knob::OnMouseUp() {
    if (MyVideoPlayer* player = videoPlayerScript.Get(); player && player->IsEnabled()) {
        player->KnobOnRelease();
    }
}

} // namespace Tovik
