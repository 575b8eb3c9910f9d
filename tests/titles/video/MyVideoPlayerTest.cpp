/*
 * Drives the video player component with its play and pause buttons, progress bar, draggable knob,
 * stop frames and hints, inside scenes built from JSON text. A test loads a scene, steps the host
 * frame by frame, then compares the player's public flags with the video's frame and the scene
 * objects. The simple scenes have no colliders, so those tests call the knob's handlers directly;
 * the collider scenes send real pointer events instead. Input and seeks take effect on a following
 * step, so most checks come after one. The frame numbers rest on a 90-frame clip and a bar 4 units
 * wide.
 */
#include "titles/video/MyVideoPlayer.h"
#include "common/VideoTitleHost.h"
#include "engine/time/Time.h"
#include "video/ClipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using Tovik::MyVideoPlayer;

namespace {

constexpr int FRAMES = 90; // 30 frames a second; the host steps 60 a second, so half a frame a step

// Each field but clip is a piece of JSON pasted in as it stands, so a string carries its own
// quotes and a bare null or [] can be given too. Tests fill the fields by position, so their order
// here is part of how the specs read.
struct SceneSpec {
    std::string stops = "[20, 40, 42]";
    std::string hints = R"(["Hints/Hand0", "Hints/Hand1", "Hints/Hand2"])";
    std::string barScale = "[4, 0.2]";
    std::string knob = R"("Bar/Knob")";
    std::string clip{}; // empty: the 30-frame-a-second clip (initialised so specs may leave it out)
};

// A bar of 4 units from x = -2 at y = -3, seen by a camera of orthographic size 5 (192 screen
// pixels a unit on the 1080 x 1920 reference screen).
std::string Scene(const SceneSpec& options) {
    // The url's quotes are written here, while the knob's come with its value, which lets a test
    // pass null for a knob that is not there. Other helpers search this text for exact pieces, so
    // a change of spacing or order here has to be made there as well.
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
        {"name": "Bar", "children": [
            {"name": "BG", "position": [0, -3], "scale": )" +
           options.barScale + R"(, "components": [{"type": "SpriteRenderer"}]},
            {"name": "Fill", "position": [-2, -3], "scale": [0, 0.2]},
            {"name": "Knob", "position": [-2, -3]}]},
        {"name": "BtnPlay", "tag": "Play"},
        {"name": "BtnPause", "tag": "Pause"},
        {"name": "Hints", "children": [{"name": "Hand0"}, {"name": "Hand1"}, {"name": "Hand2"}]},
        {"name": "Player", "components": [
            {"type": "VideoPlayer", "url": ")" +
           (options.clip.empty() ? TestSupport::Clip("knob.mkv", FRAMES, "mjpeg") : options.clip) + R"("},
            {"type": "MyVideoPlayer", "btnPlay": "BtnPlay", "btnPause": "BtnPause", "knob": )" +
           options.knob + R"(, "progressBar": "Bar/Fill", "progressBarBG": "Bar/BG", "timeFrame": )" +
           options.stops + R"(, "handAnim": )" + options.hints + R"(}]}]})";
}

// The two pointers belong to objects of the scene in the host, so they have to be fetched again
// whenever a test loads another scene.
class KnobTest : public ::testing::Test {
protected:
    // One step runs before the components are fetched, so a test finds the player already started:
    // bar width measured, pause button shown, hints hidden.
    void Load(const SceneSpec& options = {}) {
        host.LoadSceneString(Scene(options));
        host.Step();
        player = host.Find("Player")->GetComponent<MyVideoPlayer>();
        video = host.Find("Player")->GetComponent<Engine::VideoPlayer>();
    }
    bool Shown(const char* path) { return host.Find(path)->activeSelf(); }
    // The screen point of the knob standing on the middle of frame `frame`.
    Engine::Vector2 PointerAt(double frame) {
        // Passing 20.5 aims half a frame inside frame 20: x = -2 + 4 * 20.5 / 90 = -1.089, about
        // pixel 331. A whole number would lie on the border between two frames, where float
        // rounding could pick either.
        const double x = -2 + 4 * frame / FRAMES;
        return {static_cast<float>(540 + x * 192), static_cast<float>(960 - 3 * 192)};
    }
    // The first step makes the moved pointer current before the drag handler reads it; the second
    // lets the player act on the frame it sought, so a stop under the pointer has already fired on
    // return.
    void DragTo(Engine::Vector2 point) {
        host.PointerMove(point);
        host.Step();
        player->KnobOnDrag();
        host.Step();
    }
    void PlayUntilPaused() {
        // Half a frame a step makes 400 steps worth 200 frames, well past the 90 of the clip, so a
        // stop that fails to fire ends the loop and fails the test instead of hanging it.
        for (int i = 0; i < 400 && player->videoIsPlaying; ++i) {
            host.Step();
        }
    }

    TestSupport::VideoTitleHost host;
    MyVideoPlayer* player = nullptr;
    Engine::VideoPlayer* video = nullptr;
};

// The first stop is 20, and firing carries the video two frames on, out of the window of 20 and
// 21, to 22. Resting there is what keeps the same stop from firing on the next check.
TEST_F(KnobTest, AStopPausesTwoFramesOnWithItsHintAndDoesNotFireAgain) {
    Load();
    EXPECT_FLOAT_EQ(player->progressBarWidth, 4);
    EXPECT_TRUE(Shown("BtnPause"));
    EXPECT_FALSE(Shown("BtnPlay"));
    EXPECT_FALSE(Shown("Hints/Hand0"));
    PlayUntilPaused();
    EXPECT_EQ(video->Frame(), 22);
    EXPECT_TRUE(Shown("Hints/Hand0"));
    EXPECT_FALSE(Shown("Hints/Hand1"));
    EXPECT_TRUE(Shown("BtnPlay"));
    EXPECT_FALSE(Shown("BtnPause"));
    EXPECT_EQ(video->ShownFrame(), 22);
    // Thirty steps would be 15 frames of playback, so an unchanged 22 shows that the pause holds.
    host.Step(30);
    EXPECT_EQ(video->Frame(), 22);
    EXPECT_FALSE(player->videoIsPlaying);
    // The bar and knob followed playback: 22 of 90 frames of a 4-unit bar.
    EXPECT_NEAR(host.Find("Bar/Fill")->transform().localScale().x, 4 * 22.0 / FRAMES, 1e-4);
    EXPECT_NEAR(host.Find("Bar/Knob")->transform().localPosition().x, -2 + 4 * 22.0 / FRAMES, 1e-4);
}

// Stop 40 carries the video to 42, which is itself a stop and carries it on to 44. Both hints
// being up after a single step shows that the stops are checked in turn against the moved frame.
TEST_F(KnobTest, TwoStopsTwoFramesApartBothFireInOnePass) {
    Load();
    video->SetFrame(40);
    host.Step();
    EXPECT_EQ(video->Frame(), 44);
    EXPECT_TRUE(Shown("Hints/Hand1"));
    EXPECT_TRUE(Shown("Hints/Hand2"));
}

TEST_F(KnobTest, DraggingOntoAStopFiresItAndTheReleaseOnItFiresItOnceMore) {
    Load();
    player->KnobOnPressDown();
    EXPECT_FALSE(player->videoIsPlaying);
    // The pointer lies over frame 20, a stop, so the drag seeks to 20 and the stop moves the video
    // on to 22 while the knob is still held.
    DragTo(PointerAt(20.5));
    EXPECT_TRUE(player->knobIsDragging);
    EXPECT_EQ(video->Frame(), 22);
    EXPECT_TRUE(Shown("Hints/Hand0"));
    // The pointer has not moved, so the release seeks to frame 20 again. The hint is checked
    // before the next step, because that step fires the stop and shows it once more.
    player->KnobOnRelease();
    EXPECT_FALSE(Shown("Hints/Hand0")) << "the release plays on and hides the hints";
    host.Step();
    EXPECT_EQ(video->Frame(), 22);
    EXPECT_TRUE(Shown("Hints/Hand0"));
    EXPECT_FALSE(player->videoIsPlaying);
}

TEST_F(KnobTest, ReleasingAtTheRightEndSeeksToTheLastFrame) {
    Load(SceneSpec{"[]", "[]"});
    player->KnobOnPressDown();
    // Pixel 1070 is world x = (1070 - 540) / 192 = 2.76, past the bar's right end at 2, so the
    // knob value has to be held at 1. That value times 90 frames asks for frame 90, one more than
    // the last.
    DragTo({1070, 384});
    EXPECT_FLOAT_EQ(player->simpleKnobValue, 1);
    EXPECT_FLOAT_EQ(host.Find("Bar/Knob")->transform().localPosition().x, 2);
    player->KnobOnRelease();
    EXPECT_EQ(video->Frame(), FRAMES - 1) << "asked for the frame count itself, clamped to the last";
    host.Step();
    EXPECT_EQ(video->ShownFrame(), FRAMES - 1);
}

TEST_F(KnobTest, TheBarAndKnobWaitTwoSecondsOfGameTimeAfterARelease) {
    Load(SceneSpec{"[]", "[]"});
    player->KnobOnPressDown();
    DragTo(PointerAt(10.5));
    player->KnobOnRelease();
    const float knobX = host.Find("Bar/Knob")->transform().localPosition().x;
    // The two advances, 1.9 and then 0.2 seconds, lie on either side of the two-second wait: at
    // 1.9 the knob still rests where it was released, at 2.1 it follows the video.
    host.AdvanceTime(1.9);
    EXPECT_TRUE(player->videoIsJumping);
    EXPECT_FLOAT_EQ(host.Find("Bar/Knob")->transform().localPosition().x, knobX);
    host.AdvanceTime(0.2);
    EXPECT_FALSE(player->videoIsJumping);
    EXPECT_GT(host.Find("Bar/Knob")->transform().localPosition().x, knobX) << "following playback again";
}

TEST_F(KnobTest, SwitchingThePlayerOffDuringTheSettleClearsTheFlag) {
    Load(SceneSpec{"[]", "[]"});
    player->KnobOnPressDown();
    DragTo(PointerAt(10.5));
    player->KnobOnRelease();
    // The player goes inactive while the two-second wait is still running. A flag left set by the
    // cut-off wait would keep the bar and knob from following playback for good.
    host.Find("Player")->SetActive(false);
    host.Step();
    host.Find("Player")->SetActive(true);
    host.AdvanceTime(3);
    EXPECT_FALSE(player->videoIsJumping);
    // The release was on frame 10, so a knob beyond frame 12's place at -1.467 can only have got
    // there by following playback.
    EXPECT_GT(host.Find("Bar/Knob")->transform().localPosition().x, -2 + 4 * 12.0 / FRAMES);
}

// Two frames on from 88 would be 90, so the video is held at 89, which is still inside the window
// of 88 and 89. Leaving the window cannot end this stop, so the player has to remember that it has
// fired.
TEST_F(KnobTest, AStopNearTheEndStaysLatchedWhilePlayingOnInsideItsWindow) {
    Load(SceneSpec{"[88]", R"(["Hints/Hand0"])"});
    video->SetFrame(88);
    host.Step();
    EXPECT_EQ(video->Frame(), FRAMES - 1);
    EXPECT_TRUE(Shown("Hints/Hand0"));
    // Playing on from the end: the frame stays in the stop's window, which does not fire again.
    player->KnobOnPressDown();
    DragTo({1070, 384});
    player->KnobOnRelease();
    host.Step(5);
    // The release hid the hint, so a second firing would show up both as a pause and as the hint
    // coming back.
    EXPECT_TRUE(player->videoIsPlaying);
    EXPECT_FALSE(Shown("Hints/Hand0"));
}

TEST_F(KnobTest, AStopWindowJumpedOverByPlaybackFiresAsIfStoodOn) {
    Load(SceneSpec{"[20]", R"(["Hints/Hand0"])"});
    Engine::Time::SetTimeScale(0);
    video->SetFrame(18);
    // With time standing still, the player checks frame 18 without playback moving off it, which
    // fixes where the next step's crossing starts.
    host.Step();
    Engine::Time::SetTimeScale(10); // five frames a step: 18 to 23 passes over 20 and 21
    host.Step();
    // The time scale is set through a static call and not on the host, so it is put back before
    // the checks.
    Engine::Time::SetTimeScale(1);
    // Playback had reached 23, yet the video ends on 22: a window jumped over whole is treated as
    // if the video stood on the stop itself, 20 + 2.
    EXPECT_EQ(video->Frame(), 22);
    EXPECT_TRUE(Shown("Hints/Hand0"));
    EXPECT_FALSE(player->videoIsPlaying);
}

// At 240 frames a second playback moves four frames a display frame: a window it crosses between
// two checks fires, and a stop past the clip's end is told once and never fires.
TEST_F(KnobTest, AtTwoHundredFortyFramesASecondEveryStopWindowCrossedFires) {
    // Called for the file it makes and not for its result: the command below reads knob.mkv as its
    // input.
    TestSupport::Clip("knob.mkv", FRAMES, "mjpeg");
    // The filter gives frame N the time N / 240 seconds, so the same 90 frames pass in 0.375
    // seconds; -r 240 keeps that rate in the output, and -g 30 puts key frames at most 30 frames
    // apart.
    const std::string fast = TestSupport::FfmpegClip(
        "fast-240.mkv", "-i {in:knob.mkv} -vf \"setpts=N/240/TB\" -r 240 -c:v libx264 -g 30 {out}");
    // Moving by fours, playback goes 20 to 24 and 48 to 52, so the windows 21 to 22 and 50 to 51
    // each fall between two display frames. A check that looked only at the current frame would
    // miss both.
    for (const int stop : {21, 50}) {
        SCOPED_TRACE("stop " + std::to_string(stop));
        // Each stop gets its own host, which hides the fixture's; the local player, video and
        // Shown hide the fixture's too, since those would look at a host with no scene loaded.
        TestSupport::VideoTitleHost host;
        host.LoadSceneString(Scene(SceneSpec{"[" + std::to_string(stop) + ", 400]",
                                             R"(["Hints/Hand0", "Hints/Hand1"])", "[4, 0.2]", R"("Bar/Knob")", fast}));
        host.Step();
        auto* player = host.Find("Player")->GetComponent<MyVideoPlayer>();
        auto* video = host.Find("Player")->GetComponent<Engine::VideoPlayer>();
        auto Shown = [&](const char* path) { return host.Find(path)->activeSelf(); };
        // Keeps the frame after each step. The last entry is where the stop put the video and not
        // a frame playback reached, so the count below leaves it out.
        std::vector<std::int64_t> seen{video->Frame()};
        for (int i = 0; i < 100 && player->videoIsPlaying; ++i) {
            host.Step();
            seen.push_back(video->Frame());
        }
        EXPECT_FALSE(player->videoIsPlaying);
        EXPECT_TRUE(Shown("Hints/Hand0"));
        EXPECT_FALSE(Shown("Hints/Hand1")) << "the stop past the end never fires";
        EXPECT_EQ(video->Frame(), stop + 2) << "carried out of the window";
        // Playback strode over the window: no display frame stood on it.
        EXPECT_EQ(std::count_if(seen.begin(), seen.end() - 1,
                                [&](std::int64_t f) { return f == stop || f == stop + 1; }),
                  0);
        // The line is matched by its middle part, and exactly one is wanted for the whole run,
        // however many steps check the stops.
        int warnings = 0;
        for (const auto& line : host.Logs()) {
            warnings += line.message.find("stop frames 400 lie past the clip's end (90 frames)") != std::string::npos;
        }
        EXPECT_EQ(warnings, 1);
    }
}

// A stop's window is the stop and the frame after it: landing one past still pauses.
TEST_F(KnobTest, AReleaseOnePastAStopFiresIt) {
    Load(SceneSpec{"[20]", R"(["Hints/Hand0"])"});
    player->KnobOnPressDown();
    DragTo(PointerAt(21.5));
    // The two frames are counted from the frame landed on, 21 + 2 = 23, and not from the stop,
    // which would give 22.
    EXPECT_EQ(video->Frame(), 23) << "the drag onto 21 fired the stop";
    player->KnobOnRelease();
    host.Step();
    EXPECT_EQ(video->Frame(), 23) << "the release onto 21 fired it again";
    EXPECT_TRUE(Shown("Hints/Hand0"));
    EXPECT_FALSE(player->videoIsPlaying);
}

TEST_F(KnobTest, APlaybackStepFromBeforeAStopToOnePastItFiresIt) {
    Load(SceneSpec{"[20]", R"(["Hints/Hand0"])"});
    Engine::Time::SetTimeScale(0);
    video->SetFrame(19);
    host.Step();
    Engine::Time::SetTimeScale(5); // two and a half frames a step: 19 to 21, over the stop
    host.Step();
    Engine::Time::SetTimeScale(1);
    // From 19, two and a half frames lead to 21, still inside the window, so the video goes on
    // from there to 23. Only a window jumped over whole starts from the stop itself.
    EXPECT_EQ(video->Frame(), 23);
    EXPECT_TRUE(Shown("Hints/Hand0"));
    EXPECT_FALSE(player->videoIsPlaying);
}

TEST_F(KnobTest, TheKnobMapsEveryPlaceAlongTheBarToItsFrame) {
    Load(SceneSpec{"[]", "[]"});
    player->KnobOnPressDown();
    struct Place {
        double x; // world x of the pointer; the bar runs from -2 to 2
        std::int64_t frame;
    };
    // The half frame keeps each place off a border. One frame is 4 / 90 = 0.044 units wide, about
    // 8.5 pixels, and middleOf(0) is -1.978.
    auto middleOf = [](double frame) {
        return -2 + 4 * (frame + 0.5) / FRAMES;
    };
    // The places beyond the ends, -2.5 and 2.5, have to give the same frames as the ends
    // themselves. The right end asks for frame 90 and gets 89.
    const std::vector<Place> places = {
        {-2.5, 0},          {-2, 0},
        {middleOf(0), 0},   {middleOf(1), 1},
        {middleOf(29), 29}, {middleOf(44), 44},
        {middleOf(45), 45}, {middleOf(67), 67},
        {middleOf(88), 88}, {middleOf(89), 89},
        {2, FRAMES - 1},    {2.5, FRAMES - 1},
    };
    for (const Place& place : places) {
        SCOPED_TRACE("x " + std::to_string(place.x));
        DragTo({static_cast<float>(540 + place.x * 192), static_cast<float>(960 - 3 * 192)});
        // The knob and fill keep the pointer's exact place on the bar and do not snap to a frame.
        // The fill's scale is the distance from the left end, so x = 2.5 is held at 2 and fills 4
        // units.
        const double onBar = std::clamp(place.x, -2.0, 2.0);
        EXPECT_EQ(video->Frame(), place.frame);
        EXPECT_EQ(video->ShownFrame(), place.frame);
        EXPECT_NEAR(host.Find("Bar/Knob")->transform().localPosition().x, onBar, 1e-4);
        EXPECT_NEAR(host.Find("Bar/Fill")->transform().localScale().x, onBar + 2, 1e-4);
    }
}

// One broken scene, the full log line it must produce once, and whether the player component stays
// enabled with that part missing.
struct Fault {
    const char* name;
    SceneSpec options;
    const char* line;
    bool enabled;
};

TEST_F(KnobTest, MissingPartsAreOneErrorLineAndNeverACrash) {
    const std::vector<Fault> faults = {
        {"no knob", SceneSpec{"[20]", R"(["Hints/Hand0"])", "[4, 0.2]", "null"},
         "MyVideoPlayer Player: missing knob; the player is off", false},
        {"bar without width", SceneSpec{"[]", "[]", "[0, 0.2]"},
         "MyVideoPlayer Player: the progress bar has no width (progressBarBG's sprite); the knob does not "
         "seek",
         true},
        {"fewer hints than stops", SceneSpec{"[20, 40]", R"(["Hints/Hand0"])"},
         "MyVideoPlayer Player: handAnim has 1 hints for 2 stops; a stop without one pauses without a hint",
         true},
        {"a missing hint", SceneSpec{"[20]", "[null]"}, "MyVideoPlayer Player: handAnim[0] is missing", true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each fault loads into a host of its own, so the log count holds lines from that scene
        // alone.
        TestSupport::VideoTitleHost faulty;
        faulty.LoadSceneString(Scene(fault.options));
        faulty.Step();
        auto* component = faulty.Find("Player")->GetComponent<MyVideoPlayer>();
        EXPECT_EQ(faulty.CountLog(fault.line), 1) << ::testing::PrintToString(faulty.Messages());
        EXPECT_EQ(component->IsEnabled(), fault.enabled);
        // A player that stayed enabled must also get through a whole press, drag and release with
        // the part missing; one that switched itself off is not sent them.
        if (fault.enabled) {
            component->KnobOnPressDown();
            component->KnobOnDrag();
            component->KnobOnRelease();
        }
        faulty.AdvanceTime(2);
        auto* video = faulty.Find("Player")->GetComponent<Engine::VideoPlayer>();
        if (std::string(fault.name) == "bar without width") {
            // Placing the pointer on a bar of width 0 would divide by zero, so the knob must leave
            // the frame alone; a frame above 0 shows that playback carried on.
            EXPECT_GT(video->Frame(), 0) << "no NaN seek: playback went on from where it was";
        }
        if (std::string(fault.name) == "a missing hint") {
            video->SetFrame(20);
            faulty.Step();
            EXPECT_FALSE(component->videoIsPlaying) << "the stop still pauses, without a hint";
        }
    }
}

} // namespace

namespace {

// The play and pause buttons as colliders over each other at (3, 3), the knob's own collider, and
// a knob that hands the pointer to the player.
std::string SceneWithColliders(const char* playTag, const char* pauseTag) {
    // Starts from the plain scene with no stops and swaps three objects by exact text. The tags
    // are parameters so that a test can give both buttons the same one.
    SceneSpec options{"[]", "[]"};
    std::string scene = Scene(options);
    auto replace = [&](const std::string& from, const std::string& to) {
        // The searched text has to occur word for word in the scene: when find fails, replace
        // throws out_of_range, so a mismatch ends the test instead of leaving the scene unchanged.
        scene.replace(scene.find(from), from.size(), to);
    };
    replace(R"({"name": "BtnPlay", "tag": "Play"})",
            std::string(R"({"name": "BtnPlay", "tag": ")") + playTag +
                R"(", "position": [3, 3], "components": [{"type": "BoxCollider2D"}]})");
    replace(R"({"name": "BtnPause", "tag": "Pause"})",
            std::string(R"({"name": "BtnPause", "tag": ")") + pauseTag +
                R"(", "position": [3, 3], "components": [{"type": "BoxCollider2D"}]})");
    replace(R"({"name": "Knob", "position": [-2, -3]})",
            R"({"name": "Knob", "tag": "Knob", "position": [-2, -3], "components": [
                {"type": "CircleCollider2D", "radius": 0.3}, {"type": "Knob", "videoPlayer": "Player"}]})");
    return scene;
}

// Screen pixels (origin bottom left) of a world point.
Engine::Vector2 ScreenOf(float x, float y) {
    // The screen's centre (540, 960) is the world's origin, and 1920 pixels over the camera's 10
    // units of height give 192 a unit. The knob at (-2, -3) comes to (156, 384).
    return {540 + x * 192, 960 + y * 192};
}

TEST_F(KnobTest, ATapOnTheButtonsTogglesAndATapElsewhereDoesNothing) {
    host.LoadSceneString(SceneWithColliders("Play", "Pause"));
    host.Step();
    player = host.Find("Player")->GetComponent<MyVideoPlayer>();
    // Press and release are stepped apart, so the scene sees each of them in a frame of its own.
    auto tap = [&](Engine::Vector2 at) {
        host.PointerDown(at);
        host.Step();
        host.PointerUp(at);
        host.Step();
    };
    tap(ScreenOf(-3, 3));
    EXPECT_TRUE(player->videoIsPlaying) << "no collider there";
    tap(ScreenOf(3, 3));
    EXPECT_FALSE(player->videoIsPlaying) << "the pause button";
    EXPECT_TRUE(Shown("BtnPlay"));
    tap(ScreenOf(3, 3));
    EXPECT_TRUE(player->videoIsPlaying) << "the play button";
    // Of the two taps that hit a button, only the one that set the video playing again wrote this
    // line.
    EXPECT_EQ(host.CountLog("playBtn"), 1);
}

// With one tag on both buttons a single tap runs both toggles, pause and then play, so the player
// ends as it began. The one logged line is what tells this from a tap that did nothing.
TEST_F(KnobTest, ButtonsSharingOneTagToggleTwiceOnATap) {
    host.LoadSceneString(SceneWithColliders("Button", "Button"));
    host.Step();
    player = host.Find("Player")->GetComponent<MyVideoPlayer>();
    host.PointerDown(ScreenOf(3, 3));
    host.Step();
    host.PointerUp(ScreenOf(3, 3));
    host.Step();
    EXPECT_TRUE(player->videoIsPlaying);
    EXPECT_EQ(host.CountLog("playBtn"), 1);
}

TEST_F(KnobTest, ThePointerOnTheKnobScrubsTheVideoFrameByFrame) {
    host.LoadSceneString(SceneWithColliders("Play", "Pause"));
    host.Step();
    player = host.Find("Player")->GetComponent<MyVideoPlayer>();
    video = host.Find("Player")->GetComponent<Engine::VideoPlayer>();
    host.PointerDown(ScreenOf(-2, -3));
    host.Step();
    EXPECT_FALSE(player->videoIsPlaying);
    // Three frames forward and one back: each move has to show its frame after a single step, in
    // both directions. The scene has no stops, so nothing carries the video on from the pointer's
    // frame.
    for (double frame : {10.5, 11.5, 12.5, 11.5}) {
        host.PointerMove(PointerAt(frame));
        host.Step();
        EXPECT_EQ(video->Frame(), static_cast<std::int64_t>(frame));
        EXPECT_EQ(video->ShownFrame(), video->Frame());
    }
    host.PointerUp(PointerAt(11.5));
    host.Step();
    EXPECT_TRUE(player->videoIsPlaying);
    EXPECT_FALSE(player->knobIsDragging);
    EXPECT_TRUE(player->videoIsJumping);
}

} // namespace

namespace {

// The colliders' scene with a plane of 4 x 2 units centred at (0, 1) and an end hint.
class EndOfClipTest : public KnobTest {
protected:
    // The scene is loaded here, so these tests do not call Load, which would put the plain scene
    // in its place.
    EndOfClipTest() {
        std::string scene = SceneWithColliders("Play", "Pause");
        // This local hides the member of the same name, which is why the pointer below is set
        // through this.
        const std::string player = R"({"type": "MyVideoPlayer", )";
        scene.replace(scene.find(player), player.size(),
                      player + R"("cinemaPlane": "Plane", "endHint": "EndHint", )");
        const std::string hints = R"({"name": "Hints")";
        scene.replace(scene.find(hints), hints.size(),
                      R"({"name": "Plane", "position": [0, 1], "scale": [4, 2]}, {"name": "EndHint"}, )" + hints);
        host.LoadSceneString(scene);
        host.Step();
        this->player = host.Find("Player")->GetComponent<MyVideoPlayer>();
        video = host.Find("Player")->GetComponent<Engine::VideoPlayer>();
    }
    void Tap(float x, float y) {
        host.PointerDown(ScreenOf(x, y));
        host.Step();
        host.PointerUp(ScreenOf(x, y));
        host.Step();
    }
    // Starts at 87, two frames short of the last, so about four steps of playback reach the end.
    // The player has to be playing, and because the loop gives up after 20 steps, tests that rely
    // on the end check IsAtEnd afterwards.
    void PlayToTheEnd() {
        video->SetFrame(FRAMES - 3);
        for (int i = 0; i < 20 && !player->IsAtEnd(); ++i) {
            host.Step();
        }
    }
};

TEST_F(EndOfClipTest, TheEndWaitsWithItsHintAndATapOnThePlaneOrPlayWatchesAgainFromTheStart) {
    EXPECT_FALSE(Shown("EndHint"));
    struct Case {
        const char* what;
        float x, y;
    };
    // The plane covers x from -2 to 2 and y from 0 to 2, so (1.5, 1.5) is on it and clear of the
    // button at (3, 3).
    for (const Case c : {Case{"the plane", 1.5f, 1.5f}, Case{"the play button", 3, 3}}) {
        SCOPED_TRACE(c.what);
        PlayToTheEnd();
        ASSERT_TRUE(player->IsAtEnd());
        EXPECT_EQ(video->Frame(), FRAMES - 1);
        EXPECT_TRUE(Shown("EndHint"));
        EXPECT_TRUE(Shown("BtnPlay"));
        EXPECT_FALSE(player->videoIsPlaying);
        Tap(-3, -4.5f);
        EXPECT_TRUE(player->IsAtEnd()) << "a tap beside the plane and the buttons";
        Tap(c.x, c.y);
        EXPECT_FALSE(player->IsAtEnd());
        EXPECT_FALSE(Shown("EndHint"));
        // Tap takes two steps at half a frame each, so the new run can have reached frame 1 at
        // most.
        EXPECT_LE(video->Frame(), 1) << "from the first frame";
        EXPECT_TRUE(player->videoIsPlaying);
        EXPECT_TRUE(video->IsPlaying());
        EXPECT_TRUE(Shown("BtnPause"));
    }
    EXPECT_EQ(host.CountLog("playBtn"), 0) << "watching again is no play/pause toggle";
    // Scrubbed back from the end, the hint goes and the knob's release plays on from there.
    PlayToTheEnd();
    // The seek is made on the video itself with no knob call, so the player has to notice on its
    // next step that the frame is no longer the last.
    video->SetFrame(40);
    host.Step();
    EXPECT_FALSE(player->IsAtEnd());
    EXPECT_FALSE(Shown("EndHint"));
}

TEST_F(EndOfClipTest, ARestartLeavesNothingOfTheLastRun) {
    player->KnobOnPressDown();
    DragTo(PointerAt(50.5));
    player->KnobOnRelease();
    host.Step();
    // The two-second wait after the release is still running here, which is the leftover that the
    // restart has to cancel. Otherwise the knob would stay near frame 50's place, about 0.22,
    // while the video plays from the start.
    ASSERT_TRUE(player->videoIsJumping);
    player->Restart();
    host.Step();
    EXPECT_LE(video->Frame(), 1);
    EXPECT_TRUE(player->videoIsPlaying);
    EXPECT_FALSE(player->videoIsJumping) << "the bar follows the new run at once";
    EXPECT_FLOAT_EQ(host.Find("Bar/Knob")->transform().localPosition().x,
                    -2 + 4 * static_cast<float>(video->Frame()) / FRAMES);
}

TEST_F(EndOfClipTest, ACoverHoldsPlaybackAndTapsAndPlaysOnOnlyWhatWasPlaying) {
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        // The first pass leaves the player playing, so the second pauses it with a tap before the
        // cover comes down.
        if (!playing) {
            Tap(3, 3); // pause
        }
        ASSERT_EQ(player->videoIsPlaying, playing);
        player->HoldForCover(true);
        const auto frame = video->Frame();
        Tap(3, 3);
        // The knob has moved along with playback, so its place is read at this moment; a fixed
        // point could miss its collider and prove nothing.
        host.PointerDown(ScreenOf(host.Find("Bar/Knob")->transform().Position().x, -3)); // on the knob
        host.Step();
        host.PointerMove(PointerAt(60.5));
        host.Step();
        host.PointerUp(PointerAt(60.5));
        host.Step(30);
        EXPECT_EQ(video->Frame(), frame);
        EXPECT_EQ(player->videoIsPlaying, playing) << "taps and the knob under the cover are not the player's";
        player->HoldForCover(false);
        host.Step(30);
        EXPECT_EQ(video->IsPlaying(), playing);
        // One comparison serves both passes: the frame must have grown when the video was playing
        // before the cover, and must not have when it was paused.
        EXPECT_EQ(video->Frame() > frame, playing);
    }
}

} // namespace
