#pragma once
// The interactive video: the progress bar and the knob follow playback, the knob scrubs the video
// frame by frame, and authored stop frames pause it with their hand hint. Lives on the object of
// the video playback component. Main thread only.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"
#include "engine/time/Routine.h"
#include "engine/video/VideoPlayer.h"

#include <boost/describe.hpp>
#include <cstdint>
#include <vector>

namespace Tovik {

class MyVideoPlayer : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> cinemaPlane;
    Engine::Ref<Engine::GameObject> btnPlay;
    Engine::Ref<Engine::GameObject> btnPause;
    Engine::Ref<Engine::GameObject> knob;
    Engine::Ref<Engine::GameObject> progressBar;
    Engine::Ref<Engine::GameObject> progressBarBG; // carries the sprite whose width is the bar's
    float maxKnobValue = 0;
    float newKnobX = 0;
    float maxKnobX = 0;
    float minKnobX = 0;
    float knobPosY = 0;
    float simpleKnobValue = 0;
    float knobValue = 0;
    float progressBarWidth = 0;
    bool knobIsDragging = false;
    bool videoIsJumping = false;
    bool videoIsPlaying = true;
    // Found on the player's own object at start.
    Engine::Ref<Engine::VideoPlayer> videoPlayer;

    // The pointer's press on the knob, each frame it stays pressed after that, and its release.
    void KnobOnPressDown();
    void KnobOnDrag();
    void KnobOnRelease();

    void Start() override;
    void Update() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(MyVideoPlayer, (),
                         (cinemaPlane, btnPlay, btnPause, knob, progressBar, progressBarBG, maxKnobValue,
                          newKnobX, maxKnobX, minKnobX, knobPosY, simpleKnobValue, knobValue,
                          progressBarWidth, knobIsDragging, videoIsJumping, videoIsPlaying),
                         (), (timeFrame, handAnim))

private:
    void VideoPlay();
    void VideoStop();
    void BtnPlayVideo();
    // The play/pause tap on the pointer's release: the collider under it, by the buttons' tags.
    void Tap();
    void VideoJump();
    void CalcKnobSimpleValue();
    Engine::Routine ClearJumpingLater();
    void CheckStops();
    void WarnOfStopsPastTheEnd(std::uint64_t count);
    // Every seek of the player goes here: a stop whose window the frame has left is let go.
    void Seek(std::int64_t frame);
    void ReleaseLatches();
    void ShowHint(std::size_t stop);
    void HideHints();
    bool HasParts();

    std::vector<int> timeFrame;
    std::vector<Engine::Ref<Engine::GameObject>> handAnim;

    std::vector<bool> m_Latched; // a stop that fired, until the frame leaves its window
    std::int64_t m_LastChecked = -1;
    std::uint64_t m_SeeksAtCheck = 0; // the playback component's seek count at the last check
    bool m_NoWidth = false;
    bool m_StopsChecked = false;
};

} // namespace Tovik
