// Clips as people bring them, made by Debian's ffmpeg command line from one of ours (whose frames
// carry their own numbers): turned by a display matrix, with non-square pixels, a variable or a
// high frame rate, 10-bit HEVC, a sound track. Each lands on the frame asked for, shows upright and
// in proportion, plays at its recorded pace and sounds in step.
#include "engine/video/VideoPlayer.h"
#include "ClipFixture.h"
#include "common/TempDir.h"
#include "engine/audio/WavAudioSink.h"
#include "engine/play/HeadlessHost.h"
#include "engine/video/VideoComponents.h"
#include "engine/render/Camera.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/World.h"
#include "engine/sdl/SdlRenderer.h"
#include "tools/ClipProxy.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

using Engine::VideoPlayer;
using TestSupport::Clip;
using TestSupport::FfmpegClip;

namespace {

constexpr int FRAMES = 90; // of the source clip, at 30 frames a second

std::string Base() {
    return Clip("kinds-base.mkv", FRAMES, "mjpeg");
}

// Re-encoded from the source clip: H.264 unless the arguments name another codec.
std::string Made(const std::string& name, const std::string& arguments) {
    Base();
    return FfmpegClip(name, "-i {in:kinds-base.mkv} " + arguments + " {out}");
}

const std::string X264 = "-c:v libx264 -crf 12 -g 30 -bf 2 ";

// Stored turned by `filter`, flagged to be turned back by `degrees` counter-clockwise: the flag is
// put on in a copy, as a phone's file carries it (the command line drops it while encoding).
std::string Turned(const std::string& name, const std::string& filter, int degrees) {
    Made("raw-" + name, "-vf " + filter + " " + X264);
    return FfmpegClip(name, "-i {in:raw-" + name + "} -c copy -metadata:s:v rotate=" + std::to_string(degrees) +
                                " {out}");
}

// 30 frames at 30 a second, then 60 at 15 a second.
const std::string VARIABLE =
    "-vf \"setpts='if(lt(N,30),N/30,1+(N-30)*2/30)/TB'\" -fps_mode passthrough " + X264;
const std::string FAST = "-vf \"setpts=N/120/TB\" -r 120 " + X264;
// A tone from 1 to 2 seconds: frames 30 to 59.
const std::string TONE = "-f lavfi -i \"aevalsrc='0.3*sin(2*PI*1000*t)*between(t,1,2-1/96000)':s=48000:d=3\" "
                         "-map 0:v -map 1:a " + X264 + "-c:a aac";

std::string Scene(const std::string& clip, bool playOnAwake, const std::string& mode = "Fit") {
    return R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 5}]},
        {"name": "Plane", "position": [0, 2], "scale": [5.625, 3.375]},
        {"name": "Player", "components": [{"type": "VideoPlayer", "url": ")" +
           clip + R"(", "playOnAwake": )" + (playOnAwake ? "true" : "false") + R"(, "aspectMode": ")" + mode +
           R"(", "targetPlane": "Plane"}]}]})";
}

class ClipKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RegisterEngineComponents();
        Engine::RegisterVideoComponents();
    }
};

struct Kind {
    std::string name;
    std::string clip;
    int rotation;          // what the player should read from the clip
    double uprightAspect;  // width over height of the picture shown upright
    std::vector<int> asks; // seeks, each followed by a step to the next frame
};

// The plane is 1080 x 648 reference pixels (5:3) centred 2 units above the middle; the offscreen
// output is half that. The picture is fitted into it in proportion, and the bars beside it are the
// background; the frame blocks are read from the picture's own rectangle.
TEST_F(ClipKindsTest, EachKindLandsOnTheFrameAskedShowingItUprightAndInProportion) {
    const std::vector<Kind> kinds = {
        {"turned 90", Turned("turned-90.mp4", "transpose=clock", 90), 270, 5.0 / 3, {0, 44, 89}},
        {"turned 180", Turned("turned-180.mp4", "hflip,vflip", 180), 180, 5.0 / 3, {31, 7}},
        {"turned 270", Turned("turned-270.mp4", "transpose=cclock", 270), 90, 5.0 / 3, {61, 12}},
        {"wide pixels", Made("wide-pixels.mp4", "-vf setsar=2 " + X264), 0, 10.0 / 3, {45, 2}},
        {"tall pixels", Made("tall-pixels.mkv", "-vf setsar=1/2 " + X264), 0, 5.0 / 6, {17, 80}},
        {"variable rate", Made("variable.mkv", VARIABLE), 0, 5.0 / 3, {29, 30, 75}},
        {"120 fps", Made("fast-120.mkv", FAST), 0, 5.0 / 3, {58, 3}},
        {"10-bit HEVC",
         Made("hevc-10bit.mkv", "-c:v libx265 -pix_fmt yuv420p10le -crf 8 -x265-params log-level=error:keyint=30"), 0,
         5.0 / 3, {0, 50, 88}},
        {"with a tone", Made("with-tone.mp4", TONE), 0, 5.0 / 3, {40, 10}},
    };
    std::string error;
    auto renderer = Engine::SdlRenderer::Offscreen(540, 960, error);
    ASSERT_TRUE(renderer) << error;
    constexpr int planeTop = (1920 / 2 - 2 * 192 - 648 / 2) / 2, planeWidth = 540, planeHeight = 324;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Engine::HeadlessHost host;
        host.SetBackend(nullptr, renderer.get());
        host.LoadSceneString(Scene(kind.clip, false));
        VideoPlayer& player = *host.Find("Player")->GetComponent<VideoPlayer>();
        ASSERT_EQ(player.FrameCount(), std::uint64_t(FRAMES));
        EXPECT_EQ(player.Rotation(), kind.rotation);
        const bool wider = kind.uprightAspect > 5.0 / 3;
        const int width = wider ? planeWidth : static_cast<int>(std::lround(planeHeight * kind.uprightAspect));
        const int height = wider ? static_cast<int>(std::lround(planeWidth / kind.uprightAspect)) : planeHeight;
        const int left = (planeWidth - width) / 2, top = planeTop + (planeHeight - height) / 2;
        auto shown = [&] {
            Engine::PixelImage image;
            EXPECT_TRUE(renderer->ReadPixels(image));
            const auto pixel = [&](int x, int y) {
                return std::vector<std::uint8_t>(image.rgba.begin() + (y * image.width + x) * 4,
                                                 image.rgba.begin() + (y * image.width + x) * 4 + 4);
            };
            // Beside the picture, inside the plane: the background, as above the plane.
            if (top > planeTop + 4) {
                EXPECT_EQ(pixel(270, planeTop + 2), pixel(270, 4)) << "a bar above the picture";
                EXPECT_NE(pixel(270, top + height / 2), pixel(270, 4));
            }
            if (left > 4) {
                EXPECT_EQ(pixel(2, planeTop + planeHeight / 2), pixel(270, 4)) << "a bar beside the picture";
            }
            return Tovik::FrameBlocks::Read(image.rgba.data(), image.width * 4, 4, left, top, width, height)
                .value_or(-1);
        };
        for (const int asked : kind.asks) {
            player.SetFrame(asked);
            host.Step();
            EXPECT_EQ(shown(), asked) << "after a seek to " << asked;
            const int next = asked + 1 < FRAMES ? asked + 1 : asked - 1;
            player.SetFrame(next);
            host.Step();
            EXPECT_EQ(shown(), next) << "after a step to " << next;
        }
    }
}

// The picture's place on the plane for each way of covering it: the texture is drawn as stored
// and turned, so a quarter turn lays out its sides swapped and cuts a fill along the other axis.
TEST_F(ClipKindsTest, FitFillAndStretchPlaceTheTurnedPictureOnThePlane) {
    struct Case {
        std::string clip, mode;
        Engine::RectF dest, source;
        float rotation;
    };
    // The plane: 1080 x 648 reference pixels centred at (540, 576).
    const std::string wide = Made("wide-pixels.mp4", "-vf setsar=2 " + X264);
    const std::string turned = Turned("turned-90.mp4", "transpose=clock", 90);
    const std::vector<Case> cases = {
        {wide, "Fit", {0, 576 - 162, 1080, 324}, {0, 0, 1, 1}, 0},
        {wide, "Fill", {0, 576 - 324, 1080, 648}, {0.25f, 0, 0.5f, 1}, 0},
        {wide, "Stretch", {0, 576 - 324, 1080, 648}, {0, 0, 1, 1}, 0},
        // Upright 5:3 like the plane: the stored 96 x 160 picture is laid out 648 x 1080, turned.
        {turned, "Fit", {540 - 324, 576 - 540, 648, 1080}, {0, 0, 1, 1}, 270},
        {turned, "Stretch", {540 - 324, 576 - 540, 648, 1080}, {0, 0, 1, 1}, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip + " " + c.mode);
        std::string error;
        auto renderer = Engine::SdlRenderer::Offscreen(540, 960, error);
        ASSERT_TRUE(renderer) << error;
        Engine::HeadlessHost host;
        host.SetBackend(nullptr, renderer.get());
        host.LoadSceneString(Scene(c.clip, false, c.mode));
        Engine::VideoPlayer& player = *host.Find("Player")->GetComponent<VideoPlayer>();
        Engine::DrawList list;
        Engine::Camera* camera = Engine::Camera::Main();
        ASSERT_TRUE(camera);
        host.Step();
        ASSERT_TRUE(player.Texture());
        player.Draw(list, *camera);
        ASSERT_EQ(list.Commands().size(), 1u);
        const Engine::Quad& quad = list.QuadAt(0);
        EXPECT_NEAR(quad.dest.x, c.dest.x, 1);
        EXPECT_NEAR(quad.dest.y, c.dest.y, 1);
        EXPECT_NEAR(quad.dest.w, c.dest.w, 1);
        EXPECT_NEAR(quad.dest.h, c.dest.h, 1);
        EXPECT_NEAR(quad.source.x, c.source.x, 1e-3);
        EXPECT_NEAR(quad.source.w, c.source.w, 1e-3);
        EXPECT_NEAR(quad.source.h, c.source.h, 1e-3);
        EXPECT_NEAR(std::fmod(quad.rotationDegrees + 360, 360), c.rotation, 1e-3);
    }
}

// Played on 60 display frames a second: how many frames each clip frame stays on screen follows
// its recorded duration, and the playback takes the clip's own length.
TEST_F(ClipKindsTest, PlaybackFollowsTheClipsTimestamps) {
    struct Case {
        std::string name, arguments;
        std::function<int(int)> stepsShown; // display frames clip frame i stays shown
        int totalSteps;                     // from frame 0 to the last
    };
    const std::vector<Case> cases = {
        {"variable.mkv", VARIABLE, [](int i) { return i < 30 ? 2 : 4; }, 60 + 59 * 4},
        // Four frames pass for every two display frames: frames are skipped, none shown twice.
        {"fast-120.mkv", FAST, [](int i) { return i % 2 == 0 ? 1 : 0; }, 89 / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::HeadlessHost host;
        host.LoadSceneString(Scene(Made(c.name, c.arguments), false));
        VideoPlayer& player = *host.Find("Player")->GetComponent<VideoPlayer>();
        player.SetFrame(0);
        host.Step();
        player.Play();
        std::vector<int> steps(FRAMES, 0);
        int total = 0;
        while (player.IsPlaying() && total < 2000) {
            host.Step();
            ++total;
            ASSERT_EQ(player.ShownFrame(), player.Frame());
            ++steps[static_cast<std::size_t>(player.Frame())];
        }
        EXPECT_NEAR(total, c.totalSteps, 1);
        // The first and last frames start and end the count; the frames between are exact.
        for (int i = 2; i < FRAMES - 2; ++i) {
            EXPECT_EQ(steps[static_cast<std::size_t>(i)], c.stepsShown(i)) << "frame " << i;
        }
    }
}

// The mixed sound as written to the WAV file: 16-bit stereo at 48 kHz after a 44-byte header.
std::vector<float> LeftChannel(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    for (std::size_t at = 44; at + 4 <= bytes.size(); at += 4) {
        std::int16_t sample = 0;
        std::memcpy(&sample, &bytes[at], 2);
        left.push_back(sample / 32768.0f);
    }
    return left;
}

// Sample positions where the tone starts (rising) or stops (falling), to 5 ms.
std::vector<std::pair<std::int64_t, bool>> Edges(const std::vector<float>& samples) {
    constexpr int WINDOW = 240;
    std::vector<std::pair<std::int64_t, bool>> edges;
    bool on = false;
    for (std::size_t start = 0; start + WINDOW <= samples.size(); start += WINDOW) {
        float peak = 0;
        for (int i = 0; i < WINDOW; ++i) {
            peak = std::max(peak, std::fabs(samples[start + i]));
        }
        if ((peak > 0.1f) != on) {
            on = !on;
            edges.emplace_back(static_cast<std::int64_t>(start), on);
        }
    }
    return edges;
}

// A tone sounds from frame 30 to frame 60 (1 to 2 seconds). The clip plays, is sent back to frame
// 15 from inside the tone, paused inside the tone again and played on. Each time the tone starts
// or stops in the WAV file, the picture shown then is the tone's first or last frame, within the
// limits of a noticeable offset: the sound at most 45 ms ahead and 125 ms behind.
TEST_F(ClipKindsTest, TheSoundStaysInStepThroughASeekAndAPause) {
    const std::string clip = Made("with-tone.mp4", TONE);
    TestSupport::TempDir folder;
    std::string error;
    auto sink = Engine::WavAudioSink::Create(folder / "sound.wav", error);
    ASSERT_TRUE(sink) << error;
    Engine::HeadlessHost host;
    Engine::AudioMixer& mixer = Engine::World::Get().Audio();
    mixer.SetSink(sink.get());
    host.LoadSceneString(Scene(clip, true));
    VideoPlayer& player = *host.Find("Player")->GetComponent<VideoPlayer>();
    ASSERT_TRUE(player.HasSound());

    // Where in the file each display frame's sound starts, and the clip frame it showed.
    std::vector<std::pair<std::int64_t, std::int64_t>> shown;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const std::int64_t at = mixer.Consumed();
            host.Step();
            shown.emplace_back(at, player.ShownFrame());
        }
    };
    double lastClock = -1;
    for (int i = 0; i < 200 && player.Frame() < 45; ++i) {
        step(1);
        // One display frame's worth of sound a frame: the clock moves by exactly that.
        if (lastClock >= 0) {
            EXPECT_NEAR(player.AudioClock() - lastClock, 1.0 / 60, 1e-6);
        }
        lastClock = player.AudioClock();
    }
    player.SetFrame(15);
    step(40); // to frame 35
    player.Pause();
    EXPECT_LT(player.AudioClock(), 0) << "paused: silent";
    step(20);
    player.Play();
    step(80);
    mixer.SetSink(nullptr);
    sink.reset();

    // Each time the picture first shows the tone's first frame, and its first frame after the tone.
    std::vector<std::int64_t> pictureEdges;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const std::int64_t before = shown[i - 1].second, now = shown[i].second;
        const bool toneBefore = before >= 30 && before < 60, toneNow = now >= 30 && now < 60;
        if (toneBefore != toneNow || (toneNow && now < before)) {
            pictureEdges.push_back(shown[i].first);
        }
    }
    // The picture: tone starts (frame 30), a seek back out of it, starts again, the pause (no
    // edge: the picture stands inside the tone), the end (frame 60).
    const auto sound = Edges(LeftChannel(folder / "sound.wav"));
    ASSERT_EQ(pictureEdges.size(), 4u);
    // The sound: on, off (the seek), on, off (the pause), on, off (the end).
    ASSERT_EQ(sound.size(), 6u);
    const std::vector<std::pair<std::size_t, std::size_t>> pairs = {{0, 0}, {1, 1}, {2, 2}, {5, 3}};
    for (const auto& [heard, seen] : pairs) {
        const double offset = static_cast<double>(sound[heard].first - pictureEdges[seen]) / 48000.0;
        RecordProperty("offset_ms_" + std::to_string(heard), std::to_string(offset * 1000));
        EXPECT_GE(offset, -0.045) << "edge " << heard << ": the sound ahead of the picture";
        EXPECT_LE(offset, 0.125) << "edge " << heard << ": the sound behind the picture";
        std::printf("A/V edge %zu: sound %+.1f ms from the picture\n", heard, offset * 1000);
    }
    // The pause falls silent with the picture standing, within a frame.
    const std::int64_t pauseAt = shown[shown.size() - 100].first;
    EXPECT_NEAR(static_cast<double>(sound[3].first - pauseAt) / 48000.0, 0, 1.0 / 60 + 0.006);
}

} // namespace

namespace {

// A proxy beside the clip gives the pictures (the clip keeps giving the sound) while it matches
// the clip; once the clip is touched, the proxy is passed over with one warning.
TEST_F(ClipKindsTest, AProxyBesideTheClipIsUsedWhileItMatches) {
    TestSupport::TempDir folder;
    const std::filesystem::path clip = folder / "own.mp4";
    std::filesystem::copy_file(Made("with-tone.mp4", TONE), clip);
    Tovik::ProxyOptions options;
    options.input = clip.string();
    std::string error;
    ASSERT_TRUE(Tovik::ClipProxy::Write(options, error)) << error;
    const std::string proxy = (folder / "own.proxy.mkv").string();
    ASSERT_TRUE(std::filesystem::exists(proxy));

    auto warnings = [](const Engine::HeadlessHost& host) {
        int count = 0;
        for (const auto& line : host.Logs()) {
            count += line.type == Engine::LogType::Warning;
        }
        return count;
    };
    {
        Engine::HeadlessHost host;
        host.LoadSceneString(Scene(clip.string(), false));
        VideoPlayer& player = *host.Find("Player")->GetComponent<VideoPlayer>();
        EXPECT_EQ(player.PicturePath(), proxy);
        EXPECT_TRUE(player.HasSound()) << "the sound comes from the clip";
        EXPECT_EQ(warnings(host), 0) << ::testing::PrintToString(host.Messages());
        for (const int frame : {40, 41, 3}) {
            player.SetFrame(frame);
            host.Step();
            EXPECT_EQ(player.ShownFrame(), frame);
        }
    }
    std::filesystem::last_write_time(clip, std::filesystem::last_write_time(clip) + std::chrono::seconds(2));
    {
        Engine::HeadlessHost host;
        host.LoadSceneString(Scene(clip.string(), false));
        VideoPlayer& player = *host.Find("Player")->GetComponent<VideoPlayer>();
        host.Step(3);
        EXPECT_EQ(player.PicturePath(), clip.string());
        EXPECT_EQ(warnings(host), 1);
        EXPECT_TRUE(host.HasLog("Video " + clip.string() + ": its proxy " + proxy +
                                " is not used: the original has been modified since it was made"))
            << ::testing::PrintToString(host.Messages());
    }
}

} // namespace
