/*
 * Drives an interactive clip: playback moves a progress bar and knob, dragging the knob seeks the
 * clip, and chosen frames pause it and show a hint. Start finds the parts and either disables the
 * component or marks it ready. Update then places the bar, checks the stops, checks for the end
 * and finally handles a tap. Seeks go through one method that keeps the stop latches in line with
 * the frame. One flag holds whether playback is wanted, apart from what the playback component is
 * doing, and two more keep Update off the bar during a drag and shortly after it.
 */
#include "titles/video/MyVideoPlayer.h"

#include "engine/render/Camera.h"
#include "engine/input/Collider2D.h"
#include "engine/core/Debug.h"
#include "engine/input/Input.h"
#include "engine/input/Physics2D.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Tovik {

using Engine::Debug;
using Engine::Vector3;

// Collects the names first and logs once, so a single error lists them together, as in "knob,
// btnPlay". cinemaPlane and the hints are not demanded here because the code that uses them checks
// for null.
bool MyVideoPlayer::HasParts() {
    std::string missing;
    auto need = [&](bool present, const char* name) {
        if (!present) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    };
    need(videoPlayer.Get() != nullptr, "the video playback component");
    need(knob.Get() != nullptr, "knob");
    need(progressBar.Get() != nullptr, "progressBar");
    need(progressBarBG && progressBarBG->GetComponent<Engine::SpriteRenderer>(),
         "progressBarBG with a sprite");
    need(btnPlay.Get() != nullptr, "btnPlay");
    need(btnPause.Get() != nullptr, "btnPause");
    if (!missing.empty()) {
        Debug::LogError("MyVideoPlayer " + gameObject().Path() + ": missing " + missing +
                        "; the player is off");
    }
    return missing.empty();
}

void MyVideoPlayer::Start() {
    videoPlayer = Engine::Ref<Engine::VideoPlayer>(gameObject().GetComponent<Engine::VideoPlayer>());
    if (!HasParts()) {
        SetEnabled(false);
        return;
    }
    knobPosY = knob->transform().localPosition().y;
    btnPause->SetActive(true);
    btnPlay->SetActive(false);
    // One latch per stop: CheckStops indexes this list by positions in timeFrame, and
    // ReleaseLatches does the reverse, so both must keep the same length.
    m_Latched.assign(timeFrame.size(), false);
    Seek(0);
    progressBarWidth = progressBarBG->GetComponent<Engine::SpriteRenderer>()->bounds().size().x;
    // The negated comparison also catches NaN, which fails every comparison; isfinite adds
    // infinity.
    m_NoWidth = !(progressBarWidth > 0) || !std::isfinite(progressBarWidth);
    if (m_NoWidth) {
        Debug::LogError("MyVideoPlayer " + gameObject().Path() +
                        ": the progress bar has no width (progressBarBG's sprite); the knob does not seek");
    }
    if (handAnim.size() < timeFrame.size()) {
        Debug::LogError("MyVideoPlayer " + gameObject().Path() + ": handAnim has " +
                        std::to_string(handAnim.size()) + " hints for " + std::to_string(timeFrame.size()) +
                        " stops; a stop without one pauses without a hint");
    }
    for (std::size_t k = 0; k < handAnim.size(); ++k) {
        if (!handAnim[k]) {
            Debug::LogError("MyVideoPlayer " + gameObject().Path() + ": handAnim[" + std::to_string(k) +
                            "] is missing");
        }
    }
    HideHints();
    if (endHint) {
        endHint->SetActive(false);
    }
    // Set last: Restart and HoldForCover return early until then, so they never touch parts that
    // HasParts found missing.
    m_Ready = true;
}

void MyVideoPlayer::Restart() {
    if (!m_Ready) {
        return;
    }
    // A settle still running from the last level would keep the bar off the new playback.
    StopAllCoroutines();
    videoIsJumping = false;
    m_Held = false;
    SetAtEnd(false);
    Seek(0);
    videoIsPlaying = true;
    videoPlayer->Play();
    btnPause->SetActive(true);
    btnPlay->SetActive(false);
    HideHints();
}

// Acts only on a change. A repeated call with true would otherwise read the already paused clip
// and overwrite m_Held with false. Uncovering resumes only what was playing when the cover came,
// and videoIsPlaying and the buttons are left alone.
void MyVideoPlayer::HoldForCover(bool covered) {
    if (!m_Ready || covered == m_Covered) {
        return;
    }
    m_Covered = covered;
    if (covered) {
        m_Held = videoPlayer->IsPlaying();
        videoPlayer->Pause();
    } else if (m_Held) {
        m_Held = false;
        videoPlayer->Play();
    }
}

void MyVideoPlayer::CheckEnd() {
    // Without a hint to show, the end is a plain last frame, as the player always had it.
    const std::uint64_t count = videoPlayer->FrameCount();
    if (count == 0 || !endHint) {
        return;
    }
    // Frames count from 0, so a clip of 100 frames ends on 99. The cast keeps the comparison
    // signed.
    const bool onLast = videoPlayer->Frame() >= static_cast<std::int64_t>(count) - 1;
    if (m_AtEnd) {
        if (!onLast) {
            SetAtEnd(false); // scrubbed back from the end
        }
        return;
    }
    // Playback paused itself on the last frame while the player meant it to play.
    if (onLast && videoIsPlaying && !videoPlayer->IsPlaying() && !knobIsDragging && !m_Held) {
        VideoStop();
        SetAtEnd(true);
    }
}

void MyVideoPlayer::SetAtEnd(bool atEnd) {
    m_AtEnd = atEnd;
    if (endHint) {
        endHint->SetActive(atEnd);
    }
}

// Edges count as inside, and the absolute size lets a mirrored plane with negative scale work. A
// centre x of 1 with a width of 4 covers -1 to 3.
bool MyVideoPlayer::OverPlane(Engine::Vector2 world) const {
    if (!cinemaPlane) {
        return false;
    }
    // The plane is a unit square under its world place.
    const Engine::Transform& plane = cinemaPlane->transform();
    const Vector3 centre = plane.Position();
    const Vector3 size = plane.LossyScale();
    return std::abs(world.x - centre.x) <= std::abs(size.x) / 2 && std::abs(world.y - centre.y) <= std::abs(size.y) / 2;
}

void MyVideoPlayer::OnDisable() {
    // The settle routine stops with the object; the flag it would have cleared must not stay set.
    videoIsJumping = false;
}

void MyVideoPlayer::Update() {
    const std::uint64_t count = videoPlayer->FrameCount();
    if (count != 0 && !m_StopsChecked) {
        WarnOfStopsPastTheEnd(count);
    }
    // During a drag and the settle after it, the bar stays where the knob put it. The count test
    // also prevents a division by zero.
    if (!knobIsDragging && !videoIsJumping && count != 0) {
        const float r = static_cast<float>(videoPlayer->Frame()) / static_cast<float>(count);
        Engine::Transform& bar = progressBar->transform();
        // The scale doubles as the length: frame 50 of 200 gives r = 0.25, so a bar 8 wide is
        // scaled to 2 and the knob sits 2 to the right of the bar's origin.
        bar.SetLocalScale({r * progressBarWidth, bar.localScale().y, 0});
        Engine::Transform& knobPlace = knob->transform();
        knobPlace.SetLocalPosition({bar.localPosition().x + r * progressBarWidth, knobPlace.localPosition().y, 0});
    }
    // Runs before CheckEnd: a stop that fires clears videoIsPlaying, so its pause is not taken for
    // the end of the clip.
    CheckStops();
    CheckEnd();
    if (Engine::Input::GetMouseButtonUp(0) && !m_Covered) {
        Tap();
    }
}

void MyVideoPlayer::Tap() {
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) {
        return;
    }
    const Engine::Vector2 pointer = Engine::Input::MousePosition();
    const Vector3 world = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0});
    Engine::Collider2D* hit = Engine::Physics2D::OverlapPoint({world.x, world.y});
    // At the end, a tap on the play button or the plane starts over instead of resuming from the
    // last frame. Returning keeps the same release from toggling playback as well.
    if (m_AtEnd && ((hit && hit->gameObject().CompareTag(btnPlay->GetTag())) || OverPlane({world.x, world.y}))) {
        Restart();
        return;
    }
    if (hit && hit->gameObject().CompareTag(btnPause->GetTag())) {
        BtnPlayVideo();
    }
    // Looked at again after the first toggle: buttons sharing one tag toggle twice.
    if (hit && hit->gameObject().CompareTag(btnPlay->GetTag())) {
        Debug::Log("playBtn");
        BtnPlayVideo();
    }
}

void MyVideoPlayer::WarnOfStopsPastTheEnd(std::uint64_t count) {
    // A clip of one's own may be shorter than the one the stops were authored for.
    m_StopsChecked = true;
    std::string past;
    for (const int t : timeFrame) {
        // The sign is tested first because a negative stop cast to unsigned would become huge and
        // be reported. In a clip of 120 frames, stop 120 is already past the end.
        if (t >= 0 && static_cast<std::uint64_t>(t) >= count) {
            past += (past.empty() ? "" : ", ") + std::to_string(t);
        }
    }
    if (!past.empty()) {
        Debug::LogWarning("MyVideoPlayer " + gameObject().Path() + ": stop frames " + past +
                          " lie past the clip's end (" + std::to_string(count) + " frames); they are ignored");
    }
}

void MyVideoPlayer::CheckStops() {
    // While playback alone has moved the frame since the last check, a stop window it jumped
    // over counts; once any seek comes in between (ours or another's) the plain rule holds.
    const std::int64_t last = m_LastChecked;
    for (std::size_t k = 0; k < timeFrame.size(); ++k) {
        const auto t = static_cast<std::int64_t>(timeFrame[k]);
        // Read again for each stop, since a stop that fired earlier in this loop has moved the
        // frame.
        const std::int64_t current = videoPlayer->Frame();
        // The window is two frames wide: stop 50 is standing at frames 50 and 51.
        const bool standing = current - 1 <= t && t <= current;
        const bool byPlayback = last >= 0 && videoPlayer->SeekCount() == m_SeeksAtCheck;
        // Going from frame 48 to 53 passes over stop 50, as 48 < 50 and 51 < 53. The strict bounds
        // leave frames 50 and 51 to the standing test.
        const bool passedOver = byPlayback && last < t && t + 1 < current;
        if (!standing) {
            m_Latched[k] = false;
        }
        if ((standing && !m_Latched[k]) || passedOver) {
            // Set before the seek, so that Seek can release it again once the frame is out of the
            // window.
            m_Latched[k] = true;
            // Lands beyond the window, so resuming does not fire the stop again: for stop 50, a
            // standing frame 50 goes to 52 and 51 to 53, while a clip that ran on to 53 is brought
            // back to 52. If the end of the clip clamps the seek inside the window, the latch
            // stays set and holds the stop back.
            Seek((standing ? current : t) + 2);
            VideoStop();
            ShowHint(k);
        }
    }
    // Taken after the loop, so the seeks made by the stops above do not count as outside seeks at
    // the next check.
    m_LastChecked = videoPlayer->Frame();
    m_SeeksAtCheck = videoPlayer->SeekCount();
}

void MyVideoPlayer::Seek(std::int64_t frame) {
    videoPlayer->SetFrame(frame);
    ReleaseLatches();
}

// Reads the frame back rather than using the requested one, which may have been clamped. It only
// clears latches; setting them is left to CheckStops.
void MyVideoPlayer::ReleaseLatches() {
    const std::int64_t current = videoPlayer->Frame();
    for (std::size_t k = 0; k < m_Latched.size(); ++k) {
        const auto t = static_cast<std::int64_t>(timeFrame[k]);
        if (!(current - 1 <= t && t <= current)) {
            m_Latched[k] = false;
        }
    }
}

void MyVideoPlayer::ShowHint(std::size_t stop) {
    if (stop < handAnim.size() && handAnim[stop]) {
        handAnim[stop]->SetActive(true);
    }
}

void MyVideoPlayer::HideHints() {
    for (auto& hint : handAnim) {
        if (hint) {
            hint->SetActive(false);
        }
    }
}

void MyVideoPlayer::VideoStop() {
    // Marks the pause as wanted, which is how CheckEnd tells it from playback that ran out.
    videoIsPlaying = false;
    videoPlayer->Pause();
    btnPause->SetActive(false);
    btnPlay->SetActive(true);
}

void MyVideoPlayer::VideoPlay() {
    // Resumes one frame further on, so a clip paused at 52 continues from 53.
    Seek(videoPlayer->Frame() + 1);
    videoIsPlaying = true;
    videoPlayer->Play();
    btnPause->SetActive(true);
    btnPlay->SetActive(false);
    Debug::Log(std::to_string(videoPlayer->Frame()));
    HideHints();
}

void MyVideoPlayer::BtnPlayVideo() {
    if (videoIsPlaying) {
        VideoStop();
    } else {
        VideoPlay();
    }
}

// Turns the knob's local x into a fraction of the track: with bounds 2 and 10, x = 4 gives 2 / 8 =
// 0.25. The bounds must already be set by KnobOnPressDown.
void MyVideoPlayer::CalcKnobSimpleValue() {
    maxKnobValue = maxKnobX - minKnobX;
    knobValue = knob->transform().localPosition().x - minKnobX;
    simpleKnobValue = knobValue / maxKnobValue;
}

// A fraction of 0.25 in a clip of 200 frames seeks to frame 50. The finite test comes before the
// cast because converting NaN to an integer is undefined.
void MyVideoPlayer::VideoJump() {
    // A bar without width gives 0/0; that is no frame to seek to.
    if (!std::isfinite(simpleKnobValue)) {
        return;
    }
    // As written: the right end asks for the frame count itself; the playback component clamps.
    Seek(static_cast<std::int64_t>(simpleKnobValue * static_cast<float>(videoPlayer->FrameCount())));
}

void MyVideoPlayer::KnobOnPressDown() {
    if (m_Covered) {
        return;
    }
    VideoStop();
    // The bounds are taken once per press and serve the drag and the release. They compare the
    // knob's local x with the bar's, so both objects need the same parent space.
    minKnobX = progressBar->transform().localPosition().x;
    maxKnobX = minKnobX + progressBarWidth;
}

void MyVideoPlayer::KnobOnDrag() {
    if (m_Covered) {
        return;
    }
    knobIsDragging = true;
    videoIsJumping = true;
    if (const Engine::Camera* camera = Engine::Camera::Main()) {
        const Engine::Vector2 pointer = Engine::Input::MousePosition();
        const Vector3 world = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0});
        knob->transform().SetPosition({world.x, world.y, 0});
    }
    // The pointer was applied in world space and is read back as local x for the clamp: with
    // bounds 2 and 10, 11.5 becomes 10. The next line restores the resting height, so the knob
    // only slides sideways.
    newKnobX = std::max(std::min(knob->transform().localPosition().x, maxKnobX), minKnobX);
    knob->transform().SetLocalPosition({newKnobX, knobPosY, 0});
    CalcKnobSimpleValue();
    Engine::Transform& bar = progressBar->transform();
    bar.SetLocalScale({simpleKnobValue * progressBarWidth, bar.localScale().y, 0});
    VideoJump();
}

void MyVideoPlayer::KnobOnRelease() {
    if (m_Covered) {
        return;
    }
    knobIsDragging = false;
    CalcKnobSimpleValue();
    // Comes before VideoJump because it steps one frame ahead; the jump then has the last word and
    // playback continues from the knob's place.
    VideoPlay();
    VideoJump();
    StartCoroutine(ClearJumpingLater());
}

// Update leaves the bar alone for two seconds after the release, until this clears the flag.
Engine::Routine MyVideoPlayer::ClearJumpingLater() {
    co_await Engine::WaitSeconds{2};
    videoIsJumping = false;
}

} // namespace Tovik
