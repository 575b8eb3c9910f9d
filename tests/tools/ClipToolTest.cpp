/*
 * Runs the clip tool in-process with string streams for its output and checks the exit code and
 * the text: 0 for success, 2 for a bad command line, 1 for a file that cannot be read or written.
 * Clips are written into a temporary folder per test, then read back by ffprobe and ffmpeg, by the
 * engine's own decoder or by the tool's `info` command. Frames are told apart by the number drawn
 * into each picture, which FrameBlocks reads back, so seeking, order and rotation are checked on
 * the pixels themselves.
 */
#include "ClipProbe.h"
#include "common/TempDir.h"
#include "engine/video/VideoDecoder.h"
#include "tools/ClipProxy.h"
#include "tools/ClipTool.h"
#include "tools/FrameBlocks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

using TestSupport::Probe;
using TestSupport::StreamOf;

namespace {

struct Result {
    int code;
    std::string out;
    std::string err;
};

// The arguments go in without a program name, and both streams are caught apart, so a test can
// demand that one of them stays empty.
Result Tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = Tovik::ClipTool::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// Puts `--out` and the path in front, so callers pass just the other options; the extension of
// `name` picks the container. A failure is recorded without ending the test, and the path comes
// back even if no clip was written.
std::string Write(const TestSupport::TempDir& folder, const std::string& name, std::vector<std::string> args) {
    const std::string path = (folder / name).string();
    args.insert(args.begin(), {"--out", path});
    const Result result = Tool(args);
    EXPECT_EQ(result.code, 0) << result.err;
    return path;
}

// TOVIK_APPS_DIR must be a string literal defined by the build; it is the folder that holds the
// built binary.
std::string AppPath() {
    return std::string(TOVIK_APPS_DIR) + "/tovik-clip";
}

TEST(ClipTool, TheCommandLineFollowsTheHouseConventions) {
    const Result help = Tool({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* flag : {"--out", "--codec", "--vfr", "--rotate", "--aspect", "--tone", "--scene", "info", "proxy"}) {
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    }
    EXPECT_TRUE(help.err.empty());
    const Result proxyHelp = Tool({"proxy", "--help"});
    EXPECT_EQ(proxyHelp.code, 0);
    EXPECT_NE(proxyHelp.out.find("OUT"), std::string::npos);
    const Result version = Tool({"--version"});
    EXPECT_EQ(version.code, 0);
    // regex_match has to cover the whole text, so a second line or a missing newline fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("tovik-clip [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;

    // Output that cannot be written fails, also for the real binary writing to a full disk.
    int status = -1;
    // Writes to /dev/full fail with "no space left", as on a full disk. Starting `status` at -1
    // keeps a command that never ran from passing as exit 0.
    TestSupport::Capture(AppPath() + " --help >/dev/full", &status);
    EXPECT_EQ(status, 1);
    TestSupport::Capture(AppPath() + " --version", &status);
    EXPECT_EQ(status, 0);
}

TEST(ClipTool, BadArgumentsAreOneLineAndExitTwo) {
    // Besides malformed values, the list holds options that are fine alone but refused together: a
    // codec the container does not take, a rotation or variable rate asked of AVI, an odd width
    // with h264, whose 4:2:0 chroma halves both sides. Cases with `--out a.webm` and no codec show
    // that the default codec is checked against the container too.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out"},
        {"--out", "a.mkv", "--size", "100"},
        {"--out", "a.mkv", "--size", "0x64"},
        {"--out", "a.mkv", "--size", "4097x64"},
        {"--out", "a.mkv", "--size", "101x64", "--codec", "h264"},
        {"--out", "a.mkv", "--codec", "theora"},
        {"--out", "a.mkv", "--frames", "0"},
        {"--out", "a.mkv", "--frames", "-1"},
        {"--out", "a.mkv", "--fps", "ten"},
        {"--out", "a.unknown-container"},
        {"--out", "a.mkv", "--loud"},
        {"--out", "a.mkv", "stray"},
        {"--out", "a.webm"},
        {"--out", "a.webm", "--codec", "h264"},
        {"--out", "a.avi", "--vfr"},
        {"--out", "a.avi", "--rotate", "90"},
        {"--out", "a.mkv", "--rotate", "90"},
        {"--out", "a.mov", "--codec", "av1"},
        {"--out", "a.avi", "--codec", "vp9"},
        {"--out", "a.mkv", "--rotate", "45"},
        {"--out", "a.mkv", "--bit-depth", "10"},
        {"--out", "a.mkv", "--bit-depth", "12", "--codec", "hevc"},
        {"--out", "a.mkv", "--aspect", "4x3"},
        {"--out", "a.mkv", "--tone", "50-70"},
        {"--out", "a.mkv", "--tone", "9-3"},
        {"--out", "a.mkv", "--tone", "3,"},
        {"--out", "a.mkv", "--scene", "rain"},
        {"info"},
        {"info", "a.mkv", "b.mkv"},
        {"proxy"},
        {"proxy", "a.mp4", "a.webm"},
        {"proxy", "a.mp4", "--size", "1280"},
        {"info", "a.mkv", "--out", "b.mkv"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = Tool(args);
        EXPECT_EQ(result.code, 2);
        EXPECT_TRUE(result.out.empty());
        EXPECT_TRUE(result.err.starts_with("tovik-clip: ")) << result.err;
        EXPECT_TRUE(result.err.ends_with("\nRun with --help for more information.\n")) << result.err;
        // Two newlines in all, one ending the message and one ending the hint about --help, so the
        // message itself is a single line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    }
    // The refusal of a pair names what would work.
    EXPECT_NE(Tool({"--out", "a.webm"}).err.find("--codec vp9"), std::string::npos);
}

TEST(ClipTool, AClipThatCannotBeWrittenOrReadFailsWithExitOne) {
    TestSupport::TempDir folder;
    // The path stands at index 1 in each case, since the loop looks for args[1] in the error text.
    // A new case has to keep that position.
    const std::vector<std::vector<std::string>> cases = {
        {"--out", "/nonexistent-folder/clip.mkv"},
        {"info", (folder / "absent.mkv").string()},
        {"proxy", (folder / "absent.mkv").string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = Tool(args);
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find(args[1]), std::string::npos) << result.err;
    }
    // This input exists, so the failure has to come from its content. It is also the one entry
    // counted at the end: a half-written proxy beside it would make the count 2.
    TestSupport::WriteFile(folder / "notes.mp4", "not a clip\n");
    EXPECT_EQ(Tool({"proxy", (folder / "notes.mp4").string()}).code, 1);
    // Nothing is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// With 40 frames and a keyframe every 10, the decoder must list keyframes 0, 10, 20 and 30, and
// reach any frame between them by decoding on from the keyframe before it.
TEST(ClipTool, AnH264ClipInAviSeeksToTheFrameAskedFor) {
    TestSupport::TempDir folder;
    const std::string path =
        Write(folder, "seek.avi", {"--size", "96x64", "--fps=25", "--frames", "40", "--codec", "h264", "--gop", "10"});
    Engine::VideoDecoder decoder(path);
    // The frame count and the keyframe list are read after the decoder has settled. The wait is
    // bounded, so a decoder that hangs fails the test instead of blocking it.
    ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
    EXPECT_EQ(decoder.FrameCount(), 40u);
    EXPECT_EQ(decoder.Keyframes(), (std::vector<std::int64_t>{0, 10, 20, 30}));
    // The order jumps both ways: 33 lies three frames past keyframe 30, 7 goes back to the first
    // group, 21 is one past a keyframe, and 39 and 0 are the two ends of the clip.
    for (std::int64_t target : {33, 7, 21, 39, 0}) {
        decoder.Request(target);
        auto frame = decoder.WaitForFrame(target, std::chrono::seconds(20));
        ASSERT_TRUE(frame && !frame->failed);
        // Plane 0 is the luma plane with one byte per pixel, hence the 1 where RGB pictures pass
        // 3. The row pitch comes from the frame because it may be larger than the width.
        EXPECT_EQ(Tovik::FrameBlocks::Read(frame->planes[0], frame->pitches[0], 1, 0, 0, frame->width, frame->height),
                  target);
        // The frame is moved away here, so this has to stay the last use of it in the loop.
        decoder.Recycle(std::move(*frame));
    }
    // The clip is the one entry allowed: decoding must leave no extra file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// Turns the `name: value` lines of `info` into a map. The split is at the first colon followed by
// a space, so "sample aspect: 4:5 (display 4:3)" keeps the colons of its value. Lines without such
// a colon are dropped.
std::map<std::string, std::string> Facts(const std::string& text) {
    std::map<std::string, std::string> facts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) {
            std::string& value = facts[line.substr(0, colon)];
            // A name that occurs again, such as for a second stream, adds to the earlier value
            // after " | " instead of replacing it, so an unexpected extra line makes the
            // comparison fail.
            value += (value.empty() ? "" : " | ") + line.substr(colon + 2);
        }
    }
    return facts;
}

TEST(ClipTool, InfoCountsWhatIsInTheFileWhoeverMadeIt) {
    TestSupport::TempDir folder;
    // One clip from the ffmpeg command line: open groups of 15, B-frames, a stereo track.
    const std::string foreign = (folder / "foreign.mp4").string();
    int status = -1;
    // The sine source is mono and endless: -ac 2 gives the track its two channels, and -shortest
    // ends it with the 45 pictures. A keyframe every 15 frames makes three groups of 15.
    TestSupport::Capture("ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=24 -f lavfi -i sine=frequency=440:sample_rate=44100 "
                         "-ac 2 -frames:v 45 -shortest -c:v libx264 -pix_fmt yuv420p -g 15 -bf 2 -c:a aac " + TestSupport::Quoted(foreign),
                         &status);
    ASSERT_EQ(status, 0);
    // `expected` names just the facts a case is about; other lines of the output are not compared.
    struct Case {
        std::string path;
        std::map<std::string, std::string> expected;
    };
    // The average rate is steps over time. Each 30 frames of the variable pattern last 10/30 +
    // 10/15 + 10/60 = 1.1667 s, so the 59 steps between 60 frames take 2.3167 s: 59 / 2.3167 =
    // 25.468. Matroska rounds the end to 2.317 s, giving 25.464, and its shortest and longest
    // steps of 16 and 67 ms give 62.5 and 14.925. For the aspect, 160x96 is 5:3, and showing it as
    // 4:3 needs pixels of (4/3) / (5/3) = 4/5.
    const std::vector<Case> cases = {
        {foreign,
         {{"frames", "45"}, {"keyframes", "3"}, {"gop lengths", "15 x3"}, {"frame rate", "24 fps, constant"},
          {"video", "h264, 320x240, yuv420p"}, {"audio", "stream 1, aac, 44100 Hz, 2 channels"}, {"rotation", "0"}}},
        {Write(folder, "gop.mkv", {"--codec", "h264", "--frames", "70", "--gop", "30", "--fps", "25"}),
         {{"frames", "70"}, {"keyframes", "3"}, {"gop lengths", "30 x2, 10"}, {"frame rate", "25 fps, constant"},
          {"audio", "none"}}},
        {Write(folder, "vfr.mkv", {"--codec", "h264", "--frames", "60", "--vfr"}),
         // Milliseconds in Matroska: 1/60 s steps stored as 16 and 17, 1/15 s as 66 and 67.
         {{"frame rate", "25.464 fps average, variable from 14.925 to 62.5 fps"}}},
        {Write(folder, "vfr.mp4", {"--frames", "60", "--vfr"}),
         {{"frame rate", "25.468 fps average, variable from 15 to 60 fps"}}},
        {Write(folder, "portrait.mp4", {"--codec", "hevc", "--bit-depth", "10", "--rotate", "90", "--tone", "0-9"}),
         {{"rotation", "90 (turned clockwise to show upright)"}, {"bit depth", "10"},
          {"audio", "stream 1, aac, 48000 Hz, 1 channel"}, {"video", "hevc, 160x96, yuv420p10le"}}},
        {Write(folder, "narrow.mkv", {"--aspect", "4:3"}), {{"sample aspect", "4:5 (display 4:3)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Result result = Tool({"info", c.path});
        ASSERT_EQ(result.code, 0) << result.err;
        const auto facts = Facts(result.out);
        for (const auto& [name, value] : c.expected) {
            // An absent fact compares as "(missing)", so the failure names it; a bare at() would
            // throw and end the test there.
            EXPECT_EQ(facts.count(name) ? facts.at(name) : "(missing)", value) << name;
        }
    }
}

TEST(ClipTool, AProxyIsUprightAllKeyframesSilentAndNamesItsOriginal) {
    TestSupport::TempDir folder;
    // Each option gives the proxy something to undo or keep: the rotation must end up in the
    // pixels, the tone must go, groups of 15 must become all keyframes, and the uneven frame times
    // must survive.
    const std::string original = Write(folder, "phone.mp4",
                                       {"--size", "320x180", "--frames", "45", "--codec", "h264", "--gop", "15",
                                        "--rotate", "90", "--vfr", "--tone", "3-9"});
    const Result result = Tool({"proxy", original});
    ASSERT_EQ(result.code, 0) << result.err;
    // Without an output argument the proxy lands beside its original, with ".proxy.mkv" in place
    // of the extension.
    const std::string proxy = (folder / "phone.proxy.mkv").string();
    ASSERT_TRUE(std::filesystem::exists(proxy));

    // ffprobe fills nb_read_frames only when told to count frames, and states it as a string.
    const auto probe = Probe(proxy, "-count_frames -show_streams -show_format");
    const auto video = StreamOf(probe, "video");
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.at("codec_name").as_string(), "mjpeg");
    // A quarter turn swaps the sides, 320x180 to 180x320. No side data may remain, since a display
    // matrix on pixels already turned would make a player turn them again.
    EXPECT_EQ(video.at("width").as_int64(), 180);
    EXPECT_EQ(video.at("height").as_int64(), 320);
    EXPECT_EQ(video.at("nb_read_frames").as_string(), "45");
    EXPECT_FALSE(video.contains("side_data_list"));
    EXPECT_TRUE(StreamOf(probe, "audio").empty());
    const auto& tags = probe.at("format").at("tags").as_object();
    // Containers may change the case of tag names, so keys are lowered before the comparison.
    // `name` itself is not, and must be passed in lower case.
    auto tag = [&tags](const std::string& name) -> std::string {
        for (const auto& [key, value] : tags) {
            std::string lower(key);
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (lower == name) {
                return std::string(value.as_string());
            }
        }
        return "(missing)";
    };
    EXPECT_EQ(tag(Tovik::ClipProxy::SOURCE_FRAMES_TAG), "45");
    // Size and modification time are read from the original now, after the proxy was made, so
    // nothing in between may write to that file.
    EXPECT_EQ(tag(Tovik::ClipProxy::SOURCE_SIZE_TAG), std::to_string(std::filesystem::file_size(original)));
    EXPECT_EQ(tag(Tovik::ClipProxy::SOURCE_MTIME_TAG), Tovik::ClipProxy::ModificationTime(original));

    // The same times, frame for frame, to the millisecond the container keeps.
    const std::vector<double> before = TestSupport::FrameTimes(original);
    const std::vector<double> after = TestSupport::FrameTimes(proxy);
    ASSERT_EQ(before.size(), after.size());
    // Times are taken relative to each file's first frame, so a shifted start does not count.
    // Rounding to milliseconds moves either end by up to 0.5 ms, 1 ms for a difference, which the
    // limit of 0.0011 just covers.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i] - after[0], before[i] - before[0], 0.0011) << "frame " << i;
    }
    const auto frames = Probe(proxy, "-select_streams v:0 -show_entries frame=key_frame");
    for (const auto& frame : frames.at("frames").as_array()) {
        EXPECT_EQ(frame.at("key_frame").as_int64(), 1);
    }
    // Turned clockwise: turning each picture back counter-clockwise shows its number in place.
    const std::vector<std::string> pictures = TestSupport::Pictures(proxy, 180, 320);
    ASSERT_EQ(pictures.size(), 45u);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // `back` has the shape of the original, 320 wide and 180 high. As an example, proxy pixel
        // (0, 0) goes to column 0 of row 179: the lower left corner of the original is the upper
        // left one after a clockwise turn.
        std::vector<std::uint8_t> back(320 * 180 * 3);
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 180; ++x) {
                // Proxy pixel (x, y) came from original pixel (y, 179 - x).
                std::memcpy(&back[(static_cast<std::size_t>(179 - x) * 320 + y) * 3], &pictures[i][(static_cast<std::size_t>(y) * 180 + x) * 3], 3);
            }
        }
        // The proxy is not scaled here, so the blocks lie exactly where FrameBlocks expects them
        // in a 320x180 picture.
        EXPECT_EQ(Tovik::FrameBlocks::Read(back.data(), 320 * 3, 3, 0, 0, 320, 180), static_cast<int>(i));
    }
}

// The limit of 1280x720 turns with the picture: 1600x900 shrinks by 0.8 to 1280x720, and 1080x1920
// by 2/3 to 720x1280. A 1920x1080 clip marked as rotated by 270 is measured upright, so it gets
// the portrait limit. 640x360 already fits and is not enlarged.
TEST(ClipTool, AProxyFitsWithin720pUnlessToldASize) {
    TestSupport::TempDir folder;
    struct Case {
        std::vector<std::string> clip;
        std::vector<std::string> proxy;
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {{"--size", "1600x900"}, {}, 1280, 720},
        {{"--size", "1080x1920"}, {}, 720, 1280},
        {{"--size", "1920x1080", "--rotate", "270"}, {}, 720, 1280},
        {{"--size", "640x360"}, {}, 640, 360},
        {{"--size", "640x360"}, {"--size", "320x180"}, 320, 180},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::PrintToString(c.clip) + ::testing::PrintToString(c.proxy));
        std::vector<std::string> clip = c.clip;
        clip.insert(clip.end(), {"--frames", "3"});
        // The index in both names keeps the cases apart in their shared folder.
        const std::string original = Write(folder, "big" + std::to_string(i) + ".mov", clip);
        // Here the output is named, which also picks another container than the default Matroska.
        const std::string proxy = (folder / ("small" + std::to_string(i) + ".avi")).string();
        std::vector<std::string> args = {"proxy", original, proxy};
        args.insert(args.end(), c.proxy.begin(), c.proxy.end());
        const Result result = Tool(args);
        ASSERT_EQ(result.code, 0) << result.err;
        const auto video = StreamOf(Probe(proxy, "-count_frames -show_streams"), "video");
        ASSERT_FALSE(video.empty());
        EXPECT_EQ(video.at("width").as_int64(), c.width);
        EXPECT_EQ(video.at("height").as_int64(), c.height);
        EXPECT_EQ(video.at("nb_read_frames").as_string(), "3");
    }
}

} // namespace
