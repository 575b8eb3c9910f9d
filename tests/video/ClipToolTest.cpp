/*
 * Runs the clip tool in-process through Run, with string streams for its output and errors, and
 * pins its exit codes: 0 for a clip that the decoder can read back, 2 for bad arguments, 1 for a
 * path it cannot write.
 */
#include "tools/ClipTool.h"
#include "ClipFixture.h"

#include <filesystem>
#include <sstream>

namespace {

TEST(ClipTool, WritesTheClipItIsAskedFor) {
    TestSupport::TempDir folder;
    const std::string path = (folder / "out.mp4").string();
    std::ostringstream out, err;
    ASSERT_EQ(Tovik::ClipTool::Run({"--out", path, "--size", "96x64", "--fps=25", "--frames", "40", "--codec",
                                    "h264", "--gop", "10"},
                                   out, err),
              0)
        << err.str();
    Engine::VideoDecoder decoder(path);
    ASSERT_TRUE(decoder.WaitUntilSettled(std::chrono::seconds(20)));
    EXPECT_EQ(decoder.FrameCount(), 40u);
    EXPECT_EQ(decoder.Keyframes(), (std::vector<std::int64_t>{0, 10, 20, 30}));
    EXPECT_DOUBLE_EQ(decoder.FrameRate(), 25.0);
    EXPECT_EQ(decoder.Width(), 96);
    // Frame 33 lies inside the group that starts at keyframe 30, so landing on it takes more than
    // showing a keyframe.
    EXPECT_EQ(TestSupport::Land(decoder, 33), 33);
    // Nothing is left beside the clip.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(ClipTool, BadArgumentsPrintTheUsageAndExitTwo) {
    // Sizes fail by shape as well as by range: "100" has no height, and 101 is an odd width, which
    // is refused here together with h264.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out"},
        {"--out", "a.mkv", "--size", "100"},
        {"--out", "a.mkv", "--size", "0x64"},
        {"--out", "a.mkv", "--size", "4097x64"},
        {"--out", "a.mkv", "--size", "101x64", "--codec", "h264"},
        {"--out", "a.mkv", "--codec", "vp9"},
        {"--out", "a.mkv", "--frames", "-1"},
        {"--out", "a.mkv", "--fps", "ten"},
        {"--out", "a.unknown-container"},
        {"--out", "a.mkv", "--loud"},
    };
    for (const auto& args : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(Tovik::ClipTool::Run(args, out, err), 2) << ::testing::PrintToString(args);
        EXPECT_NE(err.str().find("usage: tovik-clip"), std::string::npos);
    }
}

TEST(ClipTool, AnUnwritablePlaceFailsWithExitOne) {
    std::ostringstream out, err;
    // The arguments themselves are well formed, so this must not be reported as a usage error, and
    // the message has to name the path that failed.
    EXPECT_EQ(Tovik::ClipTool::Run({"--out", "/nonexistent-folder/clip.mkv"}, out, err), 1);
    EXPECT_NE(err.str().find("/nonexistent-folder/clip.mkv"), std::string::npos);
}

} // namespace
