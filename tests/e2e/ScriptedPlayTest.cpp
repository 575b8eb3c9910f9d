// Scripted play through the built game on the screens scene: input from a play script, frames
// written as PNG and probed at chosen points, log lines checked, exit codes.
#include "common/AppProcess.h"
#include "common/PngImage.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::PngImage;
using TestSupport::Rgba;

// Plays scripts against the built game in separate processes and judges each run by its exit code,
// its error text, its log and the colours in the PNG frames it wrote. Frames are taken either at
// frame numbers given on the command line or by screenshot commands inside the script. The exit
// code is asserted before frames are loaded, because a run that stopped early may not have written
// them. Most probes use reference coordinates through ExpectAt, while the test of other screen
// sizes converts its points to pixels itself.
const Rgba BACKGROUND{18, 18, 26, 255};
const Rgba GREEN{56, 189, 107, 255};
const Rgba RED{237, 84, 92, 255};
const Rgba SHADED_BACKGROUND{9, 11, 22, 255}; // the end screens' shade over the background
const Rgba CARD{38, 43, 77, 255};             // the end screens' card

// A mismatch is recorded without ending the test, so one run can report several wrong points, each
// named by its label.
void ExpectAt(const PngImage& image, float x, float y, const Rgba& expected, const char* what) {
    const Rgba seen = image.AtReference(x, y);
    EXPECT_TRUE(seen.Near(expected)) << what << " at (" << x << ", " << y << "): " << seen.Text()
                                     << ", expected " << expected.Text();
}

// Shared flags come first and the caller's after them. The scene path is relative, so the game has
// to start in a folder from which titles/ can be reached.
std::vector<std::string> Args(const TestSupport::TempDir& dir, std::vector<std::string> more) {
    std::vector<std::string> args = {
        "--headless", "--scene", "titles/video/assets/scenes/screens.json", "--data-dir", (dir / "data").string(),
        "--seed",     "1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(ScriptedPlay, TheShippedScriptWinsALevelAndTheFramesShowEachScreen) {
    TestSupport::TempDir dir;
    // Frames: wait 0.5 is 1-30, the tap 31-32, wait 1 is 33-92, the click 93-94, wait 0.5 is 95-124.
    const auto run =
        TestSupport::RunApp("tovik-game", Args(dir, {"--script", "titles/video/assets/scripts/screens.play", "--log",
                                                     (dir / "log.txt").string(), "--screenshot-at",
                                                     "30:" + (dir / "ingame.png").string(), "--screenshot-at",
                                                     "92:" + (dir / "win.png").string(), "--screenshot-at",
                                                     "124:" + (dir / "next.png").string()}));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Frames 30, 92 and 124 are the last of their waits, which gives each input as much time as
    // the script allows to show its effect.
    PngImage ingame, win, next;
    ASSERT_TRUE(ingame.Load(dir / "ingame.png"));
    ASSERT_TRUE(win.Load(dir / "win.png"));
    ASSERT_TRUE(next.Load(dir / "next.png"));
    ExpectAt(ingame, 190, 1380, GREEN, "the win button, beside its label");
    ExpectAt(ingame, 890, 1380, RED, "the lose button");
    ExpectAt(ingame, 540, 960, BACKGROUND, "the middle of the in-game screen");
    ExpectAt(win, 340, 1550, GREEN, "the next button");
    ExpectAt(win, 100, 1000, SHADED_BACKGROUND, "the win screen's shade");
    // The same point is green in the first frame, card here and green again in the last, so the
    // win screen must have come and gone.
    ExpectAt(win, 190, 1380, CARD, "the card, where the win button was");
    ExpectAt(next, 190, 1380, GREEN, "the win button of the next level");

    const std::string log = TestSupport::ReadFile(dir / "log.txt");
    EXPECT_NE(log.find("[Log] ScreensPreview: next game"), std::string::npos) << log;
}

TEST(ScriptedPlay, AScriptLosesRetriesAndShootsFramesOfItsOwn) {
    TestSupport::TempDir dir;
    // The script takes its own screenshots, so no frame numbers have to be worked out. The lose
    // button is clicked by object path, the retry button tapped by coordinates.
    TestSupport::WriteFile(dir / "lose.play", "wait 0.5\n"
                                              "click Canvas/Screens/InGame/BtnLose\n"
                                              "wait 0.5\n"
                                              "screenshot " +
                                                  (dir / "lose.png").string() +
                                                  "\n"
                                                  "tap 540 1590\n"
                                                  "wait 0.5\n"
                                                  "screenshot " +
                                                  (dir / "retry.png").string() +
                                                  "\n"
                                                  "expect-log next game\n");
    const auto run = TestSupport::RunApp("tovik-game", Args(dir, {"--script", (dir / "lose.play").string()}));
    // Exit code 0 covers the log check too: an expect-log that finds nothing ends the run with 3,
    // as the next test shows.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    PngImage lose, retry;
    ASSERT_TRUE(lose.Load(dir / "lose.png"));
    ASSERT_TRUE(retry.Load(dir / "retry.png"));
    ExpectAt(lose, 340, 1550, Rgba{255, 153, 41, 255}, "the retry button");
    ExpectAt(lose, 890, 1380, CARD, "the card, where the lose button was");
    ExpectAt(retry, 890, 1380, RED, "the lose button, back after the retry");
}

TEST(ScriptedPlay, BadLinesAndFailedChecksNameTheirLineAndExitAsDocumented) {
    TestSupport::TempDir dir;
    struct Case {
        const char* script;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"wait 0.1\njump 3\n", 2, "bad.play:2: unknown command 'jump'"},
        {"wait 0.1\nclick Canvas/Nowhere\n", 2, "bad.play:2: click Canvas/Nowhere: no object at that path"},
        {"wait 0.1\nexpect-log EventController Start\nexpect-log EventController Start\n", 3,
         "bad.play:3: expect-log: no log line with 'EventController Start' since the last expect-log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case overwrites the same file, which is why the expected messages can all spell out
        // bad.play.
        TestSupport::WriteFile(dir / "bad.play", c.script);
        const auto run =
            TestSupport::RunApp("tovik-game", Args(dir, {"--script", (dir / "bad.play").string()}));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// The shipped sizes script on two other phone shapes: the frames come out at the size asked for,
// and each screen's buttons are where a canvas kept whole on that screen puts them.
TEST(ScriptedPlay, TheSizesScriptShootsEachScreenAtTheSizeAsked) {
    struct Case {
        int width, height;
        float scale, left; // screen pixels a canvas unit; where the centred 1080-unit column starts
    };
    // The second screen has 2048 / 1920, about 1.067, pixels a unit. It is thus 1536 / 1.067 =
    // 1440 units wide, and the 360 units beyond the 1080 column are split into 180 on each side.
    const Case cases[] = {{1080, 2340, 1.0f, 0}, {1536, 2048, 2048.0f / 1920, (1536.0f / (2048.0f / 1920) - 1080) / 2}};
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        // The frames have fixed names, so a new folder for each size keeps one size's images from
        // standing in for the other's.
        TestSupport::TempDir dir;
        // The run works inside the temporary folder, so the script needs an absolute path, built
        // here from the test's own current folder.
        const auto run = TestSupport::RunApp(
            "tovik-game",
            {"--headless", "--size", size, "--script",
             (std::filesystem::current_path() / "titles/video/assets/scripts/sizes.play").string(), "--data-dir",
             (dir / "data").string(), "--seed", "1"},
            {}, std::chrono::seconds(240), dir.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        PngImage ingame, win, lose;
        ASSERT_TRUE(ingame.Load(dir / "sizes-ingame.png"));
        ASSERT_TRUE(win.Load(dir / "sizes-win.png"));
        ASSERT_TRUE(lose.Load(dir / "sizes-lose.png"));
        EXPECT_EQ(ingame.Width(), c.width);
        EXPECT_EQ(ingame.Height(), c.height);
        // Reference layout points, in that screen's pixels.
        const auto at = [&](const PngImage& image, float x, float y) {
            // left is in canvas units, so it is added before scaling. On the second screen x = 190
            // becomes (180 + 190) * 1.067, pixel column 394.
            return image.At(static_cast<int>((c.left + x) * c.scale), static_cast<int>(y * c.scale));
        };
        EXPECT_TRUE(at(ingame, 190, 1380).Near(Rgba{56, 189, 107, 255})) << "WIN " << at(ingame, 190, 1380).Text();
        EXPECT_TRUE(at(ingame, 890, 1380).Near(Rgba{237, 84, 92, 255})) << "LOSE " << at(ingame, 890, 1380).Text();
        EXPECT_TRUE(at(win, 340, 1550).Near(Rgba{56, 189, 107, 255})) << "NEXT " << at(win, 340, 1550).Text();
        EXPECT_TRUE(at(lose, 340, 1550).Near(Rgba{255, 153, 41, 255})) << "RETRY " << at(lose, 340, 1550).Text();
        // The banner strip runs along the bottom edge, whatever the width.
        EXPECT_TRUE(ingame.At(4, c.height - 4).Near(Rgba{219, 224, 240, 255})) << ingame.At(4, c.height - 4).Text();
        // On the wider screen the centred column covers only pixels 192 to 1344, so these two
        // corner points lie outside it and show that the strip spans the full width.
        EXPECT_TRUE(ingame.At(c.width - 4, c.height - 4).Near(Rgba{219, 224, 240, 255}));
    }
}

} // namespace
