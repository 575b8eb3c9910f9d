/*
 * Plays clips through the video player component in a headless host whose clock the tests step by
 * hand, so the expected frame is plain arithmetic. Each test registers the component types, loads
 * a scene built as JSON, and then moves the player by stepping time or by SetFrame. Frame is the
 * frame asked for and can be read at once; ShownFrame is the picture drawn, so it is compared
 * after a host step. One test goes further and reads the frame's number back out of rendered
 * pixels.
 */
#include "engine/video/VideoPlayer.h"
#include "ClipFixture.h"
#include "engine/render/Camera.h"
#include "engine/scene/EngineComponents.h"
#include "engine/play/HeadlessHost.h"
#include "engine/time/Time.h"
#include "engine/video/VideoComponents.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/store/BuildSettings.h"

using Engine::VideoPlayer;
using TestSupport::Clip;

namespace {

constexpr int FRAMES = 90; // at 30 frames a second

// The clip path goes into the JSON as it stands, without escaping, so it must hold no quotes or
// backslashes. The plane's scale, 5.625 by 3.375, has the 5:3 shape of a 160 by 96 picture.
std::string Scene(const std::string& clip, bool playOnAwake = true) {
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
        {"name": "Plane", "position": [0, 2], "scale": [5.625, 3.375]},
        {"name": "Player", "components": [{"type": "VideoPlayer", "url": ")" +
           clip + R"(", "playOnAwake": )" + (playOnAwake ? "true" : "false") +
           R"(, "targetPlane": "Plane"}]}]})";
}

// The reference points into the host's scene, so it must not be used after the host is gone. The
// lookup is not checked: the scene has to contain "Player".
VideoPlayer& PlayerOf(Engine::HeadlessHost& host) {
    return *host.Find("Player")->GetComponent<VideoPlayer>();
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene names its components by type string, so the types are registered before any
        // test loads one.
        Engine::RegisterEngineComponents();
        Engine::RegisterVideoComponents();
    }
};

TEST_F(VideoPlayerTest, PlaysByScaledTimeShowingEachFrameAskedForAndPausesOnTheLast) {
    Engine::HeadlessHost host;
    host.LoadSceneString(Scene(Clip("player.mkv", FRAMES, "h264")));
    VideoPlayer& player = PlayerOf(host);
    ASSERT_EQ(player.FrameCount(), std::uint64_t(FRAMES)) << "a manual clock knows the length at once";
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_DOUBLE_EQ(player.FrameRate(), 30.0);

    host.Step(1, 1.0 / 30);
    // The count starts from whatever frame the first step leaves, so the test does not depend on
    // whether that step already advances playback.
    const std::int64_t first = player.Frame();
    for (int i = 1; i <= 10; ++i) {
        host.Step(1, 1.0 / 30);
        EXPECT_EQ(player.Frame(), first + i);
        EXPECT_EQ(player.ShownFrame(), player.Frame()) << "the picture drawn is the frame asked for";
    }
    // At double speed one step of 1/30 second covers two frames, taking the player from first + 10
    // to first + 12. The scale is static state, so it is set back to 1 afterwards.
    Engine::Time::SetTimeScale(2);
    host.Step(1, 1.0 / 30);
    EXPECT_EQ(player.Frame(), first + 12);
    Engine::Time::SetTimeScale(1);

    player.Pause();
    host.Step(5, 1.0 / 30);
    EXPECT_EQ(player.Frame(), first + 12);
    EXPECT_FALSE(player.IsPlaying());

    player.Play();
    // Ten seconds is far more than the three that 90 frames last, so playback runs into the end
    // whatever frame it resumed from.
    host.AdvanceTime(10, 1.0 / 30);
    EXPECT_EQ(player.Frame(), FRAMES - 1);
    EXPECT_FALSE(player.IsPlaying()) << "playback pauses on the last frame";
    EXPECT_EQ(player.ShownFrame(), FRAMES - 1);
}

TEST_F(VideoPlayerTest, ASeekReadsBackClampedAtOnceAndIsTheFrameDrawnNext) {
    Engine::HeadlessHost host;
    host.LoadSceneString(Scene(Clip("player.mkv", FRAMES, "h264"), false));
    VideoPlayer& player = PlayerOf(host);
    EXPECT_FALSE(player.IsPlaying());
    const std::vector<std::pair<std::int64_t, std::int64_t>> seeks = {
        {40, 40}, {1000, FRAMES - 1}, {-7, 0}, {FRAMES, FRAMES - 1}, {39, 39}, {41, 41}, {12, 12}};
    for (const auto& [asked, expected] : seeks) {
        // Frame is read before the host steps, so the clamped value must be there without waiting
        // for a decode. FRAMES itself is the first number past the end and gives 89.
        player.SetFrame(asked);
        EXPECT_EQ(player.Frame(), expected);
        host.Step();
        EXPECT_EQ(player.ShownFrame(), expected);
    }
}

// Through a renderer that draws: the plane in the screenshot carries the blocks of the frame. At
// 170 pixels wide a decoded row is padded, so an upload that ignored the stride would shear.
TEST_F(VideoPlayerTest, TheScreenshotShowsTheTargetFrameOnThePlane) {
    for (const int width : {160, 170}) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::string error;
        // The renderer is declared before the host that borrows its raw pointer, so it is
        // destroyed after it.
        auto renderer = Engine::SdlRenderer::Offscreen(540, 960, error);
        ASSERT_TRUE(renderer) << error;
        Engine::HeadlessHost host;
        host.SetBackend(nullptr, renderer.get());
        const std::string name = "player-" + std::to_string(width) + ".mkv";
        host.LoadSceneString(Scene(Clip(name, FRAMES, "h264", 30, width), false));
        VideoPlayer& player = PlayerOf(host);
        // Orthographic size 5 on a 1920-pixel screen: 192 pixels a unit, so the plane is 1080 x 648
        // reference pixels, centred 2 units above the middle; the output is half that.
        const int top = (1920 / 2 - 2 * 192 - 648 / 2) / 2;
        // The order mixes far jumps with single steps back; 30 to 29 leaves one group of 30 for
        // the one before it.
        for (std::int64_t target : {0, 57, 56, 89, 30, 29}) {
            player.SetFrame(target);
            host.Step();
            Engine::PixelImage image;
            ASSERT_TRUE(renderer->ReadPixels(image));
            // `top` comes to (960 - 384 - 324) / 2 = 126, so the blocks are read from a 540 by 324
            // area starting at row 126, with four bytes a pixel.
            EXPECT_EQ(Tovik::FrameBlocks::Read(image.rgba.data(), image.width * 4, 4, 0, top, 540, 324),
                      target);
        }
        EXPECT_TRUE(player.Texture());
    }
}

// A 720p picture does not fit a one-megabyte cache, so nothing is decoded ahead of the drag back.
TEST_F(VideoPlayerTest, AClipThatScrubbingBackCannotKeepUpWithIsToldOnceNamingTheProxyCommand) {
    constexpr int LENGTH = 36;
    const std::string clip = Clip("player-720.mkv", LENGTH, "h264", 30, 1280, 720);
    Engine::HeadlessHost host;
    // Set before the scene loads, so that the player starts with the small cache. A 1280 by 720
    // picture in 4:2:0 takes 1,382,400 bytes, more than the whole megabyte.
    Engine::BuildSettings::Set("video.cache_mb", "1");
    host.LoadSceneString(Scene(clip, false));
    VideoPlayer& player = PlayerOf(host);
    for (std::int64_t frame = LENGTH - 1; frame >= 0; --frame) {
        player.SetFrame(frame);
        host.Step();
        ASSERT_EQ(player.ShownFrame(), frame);
    }
    Engine::BuildSettings::Reset();
    // Each matching line adds one, so the total shows that the warning came, and that 36 steps
    // back did not repeat it.
    int told = 0;
    for (const auto& line : host.Logs()) {
        told += line.type == Engine::LogType::Warning &&
                line.message.find("tovik-clip proxy " + clip) != std::string::npos;
    }
    EXPECT_EQ(told, 1) << ::testing::PrintToString(host.Messages());
}

TEST_F(VideoPlayerTest, AClipThatCannotPlayIsOneErrorLineAndTheSceneRunsOn) {
    Engine::HeadlessHost host;
    host.LoadSceneString(Scene("/nonexistent/clip.mkv"));
    VideoPlayer& player = PlayerOf(host);
    // Seeking in a clip that failed to open must be harmless, and the five steps after it give a
    // repeated error the chance to show up in the count below.
    player.SetFrame(10);
    host.Step(5);
    EXPECT_EQ(player.FrameCount(), 0u);
    EXPECT_EQ(player.ShownFrame(), -1);
    int errors = 0;
    for (const auto& line : host.Logs()) {
        errors += line.type == Engine::LogType::Error;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(host.HasLog("Video /nonexistent/clip.mkv: cannot open (No such file or directory)"))
        << ::testing::PrintToString(host.Messages());
}

} // namespace
