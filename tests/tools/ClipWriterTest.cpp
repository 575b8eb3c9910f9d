/*
 * Writes clips of many codecs and containers through the tool's command line and checks them with
 * ffprobe and ffmpeg, which share no code with the writer. Make produces a clip of FRAMES
 * pictures, and the tests compare its streams, keyframes, frame times, sound and the numbers drawn
 * into its pictures with what the options asked for. The last test works on the bounce scene
 * directly, without encoding it.
 */
#include "ClipProbe.h"
#include "common/TempDir.h"
#include "tools/ClipScene.h"
#include "tools/ClipTool.h"
#include "tools/FrameBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

using TestSupport::Probe;
using TestSupport::StreamOf;

namespace {

// Make passes no size, so W and H have to equal the tool's default size. The frame count is passed
// on, so FRAMES can change, though expectations such as the marked tone frames depend on it.
constexpr int W = 160;
constexpr int H = 96;
constexpr int FRAMES = 60;

// A failed run is reported with the tool's own message, but the path is returned all the same, so
// the checks after it may fail as well.
std::string Make(const TestSupport::TempDir& folder, const std::string& name, std::vector<std::string> args) {
    const std::string path = (folder / name).string();
    args.insert(args.begin(), {"--out", path, "--frames", std::to_string(FRAMES)});
    std::ostringstream out, err;
    EXPECT_EQ(Tovik::ClipTool::Run(args, out, err), 0) << name << ": " << err.str();
    return path;
}

// The numbers the pictures' blocks name, in the order they show.
std::vector<int> NumbersShown(const std::string& path, int width = W, int height = H) {
    std::vector<int> numbers;
    for (const std::string& picture : TestSupport::Pictures(path, width, height)) {
        const auto number = Tovik::FrameBlocks::Read(reinterpret_cast<const std::uint8_t*>(picture.data()), width * 3,
                                                     3, 0, 0, width, height);
        // A picture whose blocks cannot be read counts as -1. That matches no expected number, so
        // a damaged frame shows up in its place in the list.
        numbers.push_back(number.value_or(-1));
    }
    return numbers;
}

std::vector<int> Upto(int count) {
    std::vector<int> numbers(count);
    for (int i = 0; i < count; ++i) {
        numbers[i] = i;
    }
    return numbers;
}

// One row of the table: `file` picks the container by its extension, `args` are added to Make's
// own options, and the other fields are what ffprobe must report.
struct Kind {
    std::string file;
    std::vector<std::string> args;
    std::string codec;
    std::string pixelFormat;
    int gop;          // 0: every frame a keyframe
    bool bFrames;
    int rotation;     // as ffprobe states it
    std::string displayAspect;
};

TEST(ClipWriter, EveryKindOfClipHoldsWhatWasAskedForAsFfprobeReadsIt) {
    TestSupport::TempDir folder;
    // ffprobe reduces aspect ratios, so 160:96 reads 5:3 and 21:9 reads 7:3. Rows for inter-frame
    // codecs without `--gop` expect 30, the tool's default.
    const std::vector<Kind> kinds = {
        {"mjpeg.avi", {}, "mjpeg", "yuvj420p", 0, false, 0, "5:3"},
        {"mjpeg.mkv", {}, "mjpeg", "yuvj420p", 0, false, 0, "5:3"},
        {"h264.mp4", {"--codec", "h264", "--gop", "10"}, "h264", "yuv420p", 10, true, 0, "5:3"},
        // AVI cannot time B-frames: a player seeking in it would land early.
        {"h264.avi", {"--codec", "h264", "--gop", "10"}, "h264", "yuv420p", 10, false, 0, "5:3"},
        {"hevc.mov", {"--codec", "hevc", "--gop", "20"}, "hevc", "yuv420p", 20, true, 0, "5:3"},
        {"hevc10.mp4", {"--codec", "hevc", "--bit-depth", "10", "--gop", "30"}, "hevc", "yuv420p10le", 30, true, 0, "5:3"},
        {"vp9.webm", {"--codec", "vp9", "--gop", "15"}, "vp9", "yuv420p", 15, false, 0, "5:3"},
        {"av1.mkv", {"--codec", "av1", "--gop", "30"}, "av1", "yuv420p", 30, false, 0, "5:3"},
        // ffprobe states the matrix counter-clockwise: a phone's portrait clip reads -90.
        {"rotated.mp4", {"--codec", "h264", "--rotate", "90"}, "h264", "yuv420p", 30, true, -90, "5:3"},
        {"upside-down.mov", {"--rotate", "180"}, "mjpeg", "yuvj420p", 0, false, -180, "5:3"},
        {"rotated.mov", {"--codec", "hevc", "--rotate", "270"}, "hevc", "yuv420p", 30, true, 90, "5:3"},
        {"vp9.mp4", {"--codec", "vp9"}, "vp9", "yuv420p", 30, false, 0, "5:3"},
        {"av1.mp4", {"--codec", "av1", "--bit-depth", "10", "--gop", "20"}, "av1", "yuv420p10le", 20, false, 0, "5:3"},
        {"narrow.mkv", {"--aspect", "4:3"}, "mjpeg", "yuvj420p", 0, false, 0, "4:3"},
        {"wide.mp4", {"--codec", "h264", "--aspect", "21:9"}, "h264", "yuv420p", 30, true, 0, "7:3"},
        {"vfr.mkv", {"--codec", "h264", "--vfr"}, "h264", "yuv420p", 30, true, 0, "5:3"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.file);
        const std::string path = Make(folder, kind.file, kind.args);
        const auto probe = Probe(path, "-count_frames -show_streams");
        const auto video = StreamOf(probe, "video");
        // StreamOf gives an empty object when there is no such stream, and at() on it would throw.
        // A failed ASSERT ends the whole test, so later kinds are then not tried.
        ASSERT_FALSE(video.empty());
        EXPECT_EQ(video.at("codec_name").as_string(), kind.codec);
        EXPECT_EQ(video.at("pix_fmt").as_string(), kind.pixelFormat);
        EXPECT_EQ(video.at("width").as_int64(), W);
        EXPECT_EQ(video.at("height").as_int64(), H);
        EXPECT_EQ(video.at("nb_read_frames").as_string(), std::to_string(FRAMES));
        EXPECT_EQ(video.at("display_aspect_ratio").as_string(), kind.displayAspect);
        EXPECT_TRUE(StreamOf(probe, "audio").empty());
        // Stays 0 when the stream has no side data or none with a rotation, which is what
        // unrotated clips expect.
        int rotation = 0;
        if (video.contains("side_data_list")) {
            for (const auto& side : video.at("side_data_list").as_array()) {
                if (side.as_object().contains("rotation")) {
                    // to_number accepts an integer or a fraction in the JSON, where as_int64 would
                    // throw on the latter.
                    rotation = static_cast<int>(side.at("rotation").to_number<double>());
                }
            }
        }
        EXPECT_EQ(rotation, kind.rotation);

        // Every frame shows its own number, in order, none lost or repeated.
        EXPECT_EQ(NumbersShown(path), Upto(FRAMES));

        const auto frames = Probe(path, "-select_streams v:0 -show_entries frame=key_frame,pict_type");
        std::vector<int> keys;
        bool anyB = false;
        // ffprobe lists decoded frames in the order they show, so the index is the frame number
        // even when B-frames are stored in another order.
        for (std::size_t i = 0; i < frames.at("frames").as_array().size(); ++i) {
            const auto& frame = frames.at("frames").as_array()[i];
            if (frame.at("key_frame").as_int64() == 1) {
                keys.push_back(static_cast<int>(i));
            }
            anyB = anyB || frame.at("pict_type").as_string() == "B";
        }
        std::vector<int> expectedKeys;
        // Intra-only kinds have a gop of 0, which as a step would never end the loop; max makes it
        // 1, so each frame is expected as a key. A gop of 20 gives 0, 20 and 40.
        for (int i = 0; i < FRAMES; i += std::max(1, kind.gop)) {
            expectedKeys.push_back(i);
        }
        EXPECT_EQ(keys, expectedKeys);
        // Checked both ways: a kind that should have B-frames must show one, and H.264 in AVI must
        // show none.
        EXPECT_EQ(anyB, kind.bFrames);
    }
}

TEST(ClipWriter, AVariableRateClipKeepsItsPatternOfFrameTimes) {
    TestSupport::TempDir folder;
    const std::string path = Make(folder, "vfr.mp4", {"--codec", "h264", "--fps", "30", "--vfr"});
    const std::vector<double> times = TestSupport::FrameTimes(path);
    ASSERT_EQ(times.size(), std::size_t(FRAMES));
    // Every 30 frames: 10 at 30 fps, 10 at 15, 10 at 60.
    for (int i = 1; i < FRAMES; ++i) {
        // Step i runs from frame i - 1 to frame i and belongs to the earlier one. Steps 1 to 10
        // give part 0, 11 to 20 part 1, 21 to 30 part 2, and step 31 starts over.
        const int part = (i - 1) % 30 / 10;
        const double expected = part == 0 ? 1 / 30.0 : part == 1 ? 1 / 15.0 : 1 / 60.0;
        // This tolerance needs the fine time base of MP4. Matroska's milliseconds would store
        // 16.67 ms as 16 or 17 and miss by more than 0.1 ms.
        EXPECT_NEAR(times[i] - times[i - 1], expected, 1e-4) << "frame " << i;
    }
}

// Root mean square of the samples from `from` to `to` seconds.
double Loudness(const std::vector<float>& samples, double from, double to) {
    // The clamp comes before the cast, because converting a negative double to an unsigned type is
    // undefined.
    const auto first = static_cast<std::size_t>(std::max(0.0, from * 48000));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 48000));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    // An empty range, such as one past the end of the track, counts as silence, so a marked frame
    // the sound does not reach fails its check.
    return last > first ? std::sqrt(sum / (last - first)) : 0;
}

TEST(ClipWriter, TheToneSoundsOnTheMarkedFramesAndOnlyThereInEveryContainer) {
    TestSupport::TempDir folder;
    struct Case {
        std::string file;
        std::vector<std::string> args;
        std::string audioCodec;
    };
    const std::vector<Case> cases = {
        {"tone.mp4", {"--codec", "h264"}, "aac"},
        {"tone.mov", {"--codec", "hevc", "--vfr"}, "aac"},
        {"tone.mkv", {}, "opus"},
        {"tone.webm", {"--codec", "vp9"}, "opus"},
        {"tone.avi", {}, "pcm_s16le"},
        {"bounce.mkv", {"--scene", "bounce", "--fps", "25"}, "opus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = c.args;
        std::vector<bool> marked(FRAMES, false);
        if (c.file.starts_with("bounce")) {
            // The bounce scene makes its own tone, so the marks come from the scene itself. Size,
            // frame count and the rate of 25 must match the clip's options, or the bounces would
            // fall on other frames.
            const auto scene = Tovik::ClipScene::Make("bounce", W, H, FRAMES, 25);
            for (int i = 0; i < FRAMES; ++i) {
                marked[i] = scene->ToneHz(i) > 0;
            }
        } else {
            // Ranges include both ends and a lone number marks one frame. The loop below spells
            // out the same frames, so the two have to change together.
            args.insert(args.end(), {"--tone", "10-19,40-44,59"});
            for (int i = 0; i < FRAMES; ++i) {
                marked[i] = (i >= 10 && i <= 19) || (i >= 40 && i <= 44) || i == 59;
            }
        }
        const std::string path = Make(folder, c.file, args);
        const auto audio = StreamOf(Probe(path, "-show_streams"), "audio");
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(audio.at("codec_name").as_string(), c.audioCodec);

        std::vector<double> times = TestSupport::FrameTimes(path);
        ASSERT_EQ(times.size(), std::size_t(FRAMES));
        // The last frame has no successor to end it, so it gets the length of the one before. This
        // gives the loop its times[i + 1] for frame 59, which is marked.
        times.push_back(times.back() + (times[FRAMES - 1] - times[FRAMES - 2]));
        const std::vector<float> samples = TestSupport::Samples(path);
        for (int i = 0; i < FRAMES; ++i) {
            // The middle of each frame's time: the edges belong to the codec's ramps.
            const double span = times[i + 1] - times[i];
            // Sample 0 is taken as the moment of the first frame, hence the subtraction of
            // times[0]. The middle half of a 1/60 s frame is still 400 samples at 48 kHz.
            const double rms = Loudness(samples, times[i] - times[0] + 0.25 * span, times[i] - times[0] + 0.75 * span);
            if (marked[i]) {
                // The wide gap between 0.25 and 0.03 leaves room for what lossy codecs change. A
                // sine needs an amplitude above about 0.35 to pass the upper limit.
                EXPECT_GT(rms, 0.25) << "frame " << i;
            } else {
                EXPECT_LT(rms, 0.03) << "frame " << i;
            }
        }
    }
}

TEST(ClipWriter, TheSameOptionsWriteTheSameBytes) {
    TestSupport::TempDir folder;
    const std::vector<std::vector<std::string>> cases = {
        {"--size", "640x360", "--scene", "bounce"},
        {"--codec", "h264", "--tone", "5-9"},
    };
    for (const auto& args : cases) {
        for (const std::string extension : {".mkv", ".mp4"}) {
            SCOPED_TRACE(::testing::PrintToString(args) + extension);
            // Both cases use the same two names, so the second case writes over the clips of the
            // first.
            const std::string first = Make(folder, "first" + extension, args);
            const std::string second = Make(folder, "second" + extension, args);
            const std::string bytes = TestSupport::ReadFile(first);
            // Two empty files would be equal too, so the content is checked first.
            EXPECT_FALSE(bytes.empty());
            // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
            EXPECT_TRUE(bytes == TestSupport::ReadFile(second));
        }
    }
}

TEST(ClipScene, TheBounceSceneNeverShowsOnePictureTwiceAndEveryFrameReadsItsNumber) {
    constexpr int width = 192;
    constexpr int height = 108;
    constexpr int frames = 360;
    const auto scene = Tovik::ClipScene::Make("bounce", width, height, frames, 30);
    ASSERT_TRUE(scene);
    // Height of the strip that holds the number blocks at the bottom of the picture; it is cut off
    // before pictures are compared.
    const int strip = Tovik::FrameBlocks::RowHeight(height, Tovik::FrameBlocks::Layout::Strip);
    std::set<std::string> pictures;
    std::string rgb(static_cast<std::size_t>(width) * height * 3, '\0');
    int bounces = 0;
    for (int number = 0; number < frames; ++number) {
        auto* pixels = reinterpret_cast<std::uint8_t*>(rgb.data());
        scene->Draw(pixels, width * 3, number);
        EXPECT_EQ(Tovik::FrameBlocks::Read(pixels, width * 3, 3, 0, 0, width, height), number);
        // The picture above the strip alone: the numbers would tell any two frames apart.
        pictures.insert(rgb.substr(0, static_cast<std::size_t>(width) * (height - strip) * 3));
        // Counts the frames on which a tone begins: sounding now and silent just before. A tone
        // that lasts several frames counts once, and the test for frame 0 keeps ToneHz from being
        // asked about frame -1.
        bounces += scene->ToneHz(number) > 0 && (number == 0 || scene->ToneHz(number - 1) == 0);
    }
    // The set drops duplicates, so any repeated picture leaves it smaller than the number of
    // frames.
    EXPECT_EQ(pictures.size(), std::size_t(frames));
    EXPECT_EQ(bounces, 15); // one every 24 frames
}

} // namespace
