// The shipped scene's video, run through the built game headless: each screenshot's plane shows
// the frame the clock has reached, read back from the frame blocks; and the shipped level-loop
// script's frames: the clip's end, a held press, the win's confetti, the ad stand-in, level 2.
#include "common/AppProcess.h"
#include "common/PngImage.h"
#include "common/TempDir.h"
#include "engine/store/BuildSettings.h"
#include "tools/FrameBlocks.h"

#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kGame = fs::path(TOVIK_APPS_DIR) / "tovik-game";
const fs::path kPrefs = fs::path(TOVIK_APPS_DIR) / "tovik-prefs";

int RunGame(std::vector<std::string> args, const fs::path& output, const fs::path& app = kGame) {
    args.insert(args.begin(), app.string());
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> kept;
    for (char** variable = environ; *variable; ++variable) {
        std::string_view text(*variable);
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=")) {
            kept.emplace_back(text);
        }
    }
    std::vector<char*> env;
    for (auto& variable : kept) {
        env.push_back(variable.data());
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, app.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number on the plane: 10.8 x 6.075 units along the top edge, seen by a camera of
// orthographic size 9.6 (100 reference pixels a unit, on a 1080 x 1920 reference screen).
std::optional<int> FrameOnThePlane(const fs::path& screenshot) {
    SDL_Surface* loaded = IMG_Load(screenshot.c_str());
    if (!loaded) {
        return std::nullopt;
    }
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const double scale = image->w / 1080.0;
    const int top = 0;
    const int height = static_cast<int>(607.5 * scale);
    auto number = Tovik::FrameBlocks::Read(static_cast<const std::uint8_t*>(image->pixels), image->pitch, 4,
                                           0, top, image->w, height);
    SDL_FreeSurface(image);
    return number;
}

TEST(VideoScene, TheShippedSceneShowsTheFrameTheClockHasReachedAndPausesAtTheFirstStop) {
    TestSupport::TempDir folder;
    // 30 frames a second of video at 60 game frames a second; the first stop is at frame 75.
    const std::vector<std::pair<int, int>> runs = {{1, 0}, {2, 1}, {61, 30}, {400, 77}};
    // The consent panel of a fresh install would cover the plane: accepted once before.
    ASSERT_EQ(RunGame({"--data-dir", (folder / "data").string(), "set", "--int", "IS_ACCEPT_CONSENT", "1"},
                      folder / "prefs.txt", kPrefs),
              0)
        << TestSupport::ReadFile(folder / "prefs.txt");
    for (const auto& [frames, expected] : runs) {
        SCOPED_TRACE(frames);
        const fs::path shot = folder / ("frame-" + std::to_string(frames) + ".png");
        const fs::path log = folder / "log.txt";
        ASSERT_EQ(RunGame({"--headless", "--frames", std::to_string(frames), "--data-dir",
                           (folder / "data").string(), "--screenshot", shot.string()},
                          log),
                  0)
            << TestSupport::ReadFile(log);
        EXPECT_EQ(FrameOnThePlane(shot), expected);
    }
}

// The knob starts at the bar's left end, (90, 880) on the reference screen, and a frame of the
// 360 is 2.5 pixels of the 900-pixel bar: x = 90 + 2.5 * (frame + 0.4) lands inside the frame.
TEST(VideoScene, DraggingTheKnobShowsTheFrameUnderItInTheScreenshots) {
    TestSupport::TempDir folder;
    const std::vector<int> frames = {84, 204, 30, 31, 32};
    std::string script = "wait 0.2\nclick Consent/Canvas/Panel/BtnAccept\nwait 0.3\npress 90 880\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int x = static_cast<int>(90 + 2.5 * (frames[i] + 0.4) + 0.5);
        script += "move " + std::to_string(x) + " 880\nscreenshot " +
                  (folder / ("drag-" + std::to_string(i) + ".png")).string() + "\n";
    }
    script += "release 170 880\nwait 0.1\nquit\n";
    TestSupport::WriteFile(folder / "scrub.play", script);
    const fs::path log = folder / "log.txt";
    ASSERT_EQ(RunGame({"--headless", "--data-dir", (folder / "data").string(), "--script",
                       (folder / "scrub.play").string()},
                      log),
              0)
        << TestSupport::ReadFile(log);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(FrameOnThePlane(folder / ("drag-" + std::to_string(i) + ".png")), frames[i])
            << "move " << i;
    }
}

// A start that finds the clip's first picture kept by an earlier run shows it before the video
// module is in, then the decoder takes over: every frame drawn is the cold start's, a scrub in
// the first frames included; a damaged entry is passed over and written anew.
TEST(VideoScene, AStartFromTheKeptFirstPictureDrawsWhatAColdStartDraws) {
    TestSupport::TempDir folder;
    const fs::path data = folder / "data";
    ASSERT_EQ(RunGame({"--data-dir", data.string(), "set", "--int", "IS_ACCEPT_CONSENT", "1"}, folder / "prefs.txt",
                      kPrefs),
              0);
    const auto shot = [&](const std::string& run, int n) { return folder / (run + "-" + std::to_string(n) + ".png"); };
    const auto play = [&](const std::string& run) {
        const int x = static_cast<int>(90 + 2.5 * (40 + 0.4) + 0.5);
        const std::string script = "frames 1\nscreenshot " + shot(run, 0).string() + "\npress 90 880\nmove " +
                                   std::to_string(x) + " 880\nscreenshot " + shot(run, 1).string() +
                                   "\nrelease " + std::to_string(x) + " 880\nframes 20\nscreenshot " +
                                   shot(run, 2).string() + "\nquit\n";
        TestSupport::WriteFile(folder / "start.play", script);
        const fs::path log = folder / (run + ".log");
        EXPECT_EQ(RunGame({"--headless", "--data-dir", data.string(), "--script", (folder / "start.play").string(),
                           "--log", log.string()},
                          folder / (run + ".txt")),
                  0)
            << TestSupport::ReadFile(folder / (run + ".txt"));
        const std::string lines = TestSupport::ReadFile(log);
        EXPECT_EQ(lines.find("[Error] Video"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("first picture from the poster cache") != std::string::npos, run == "warm") << lines;
    };
    play("cold");
    const fs::path posters = data / "cache" / "posters";
    ASSERT_TRUE(fs::is_directory(posters));
    ASSERT_EQ(std::distance(fs::directory_iterator(posters), fs::directory_iterator()), 1);
    const fs::path entry = fs::directory_iterator(posters)->path();
    const std::string kept = TestSupport::ReadFile(entry);
    EXPECT_EQ(FrameOnThePlane(shot("cold", 0)), 0);
    EXPECT_EQ(FrameOnThePlane(shot("cold", 1)), 40);

    std::string damaged = kept;
    damaged[damaged.size() / 2] ^= 0x40;
    for (const std::string run : {"warm", "damaged"}) {
        SCOPED_TRACE(run);
        if (run == "damaged") {
            TestSupport::WriteFile(entry, damaged);
        }
        play(run);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(TestSupport::ReadFile(shot(run, n)), TestSupport::ReadFile(shot("cold", n))) << "screenshot " << n;
        }
        EXPECT_EQ(TestSupport::ReadFile(entry), kept);
    }
}

// Pixels of a screenshot with some channel at `bright` or above that are not the yellow of the
// win title, above the banner area: confetti seen over the win screen's shade.
int BrightPieces(const TestSupport::PngImage& image) {
    int count = 0;
    for (int y = 0; y < image.Height() * 1700 / 1920; ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const TestSupport::Rgba c = image.At(x, y);
            const bool yellow = c.r > 200 && c.g > 170 && c.b < 110;
            count += std::max({c.r, c.g, c.b}) >= 200 && !yellow;
        }
    }
    return count;
}

// White pixels where the end hint's box lies (720 x 130 reference pixels over the plane's middle).
int WhiteInTheHintBox(const TestSupport::PngImage& image) {
    const double scale = image.Width() / 1080.0;
    int count = 0;
    for (int y = static_cast<int>(239 * scale); y < static_cast<int>(369 * scale); ++y) {
        for (int x = static_cast<int>(180 * scale); x < static_cast<int>(900 * scale); ++x) {
            const TestSupport::Rgba c = image.At(x, y);
            count += c.r >= 220 && c.g >= 220 && c.b >= 220;
        }
    }
    return count;
}

TEST(VideoScene, TheLevelLoopScriptShowsTheEndHintAHeldPressTheConfettiTheAdAndANewLevelFromTheStart) {
    TestSupport::TempDir folder;
    const fs::path script = Engine::Assets::Root() / "scripts" / "level-loop.play";
    const TestSupport::AppRun game =
        TestSupport::RunApp("tovik-game", {"--headless", "--script", script.string(), "--data-dir", (folder / "data").string()},
                            {}, std::chrono::seconds(120), folder.Path());
    ASSERT_EQ(game.exitCode, 0) << game.out << game.err;
    auto shot = [&](const char* name) {
        TestSupport::PngImage image;
        EXPECT_TRUE(image.Load(folder / name)) << name;
        return image;
    };

    // At the end: the last frame, the hint's white words over the plane's middle, the play
    // button; then a tap on the plane and the clip is at its start again, the words gone.
    EXPECT_EQ(FrameOnThePlane(folder / "level-loop-end.png"), 359);
    const auto end = shot("level-loop-end.png");
    EXPECT_GT(WhiteInTheHintBox(end), 300);
    EXPECT_TRUE(end.AtReference(500, 1060).Near({56, 189, 107, 255}, 24)) << "the play button";
    const auto again = FrameOnThePlane(folder / "level-loop-again.png");
    ASSERT_TRUE(again);
    EXPECT_LE(*again, 3);
    EXPECT_LT(WhiteInTheHintBox(shot("level-loop-again.png")), 50);

    // A press held for six frames switched the background as a tap does.
    const TestSupport::Rgba backgrounds[] = {{20, 23, 43, 255}, {51, 26, 56, 255}, {10, 41, 56, 255}};
    auto background = [&](const char* name) {
        const auto c = shot(name).AtReference(100, 1200);
        for (int i = 0; i < 3; ++i) {
            if (c.Near(backgrounds[i], 6)) {
                return i;
            }
        }
        ADD_FAILURE() << name << ": " << c.Text() << " is no background";
        return -1;
    };
    EXPECT_EQ(background("level-loop-after-press.png"), (background("level-loop-before-press.png") + 1) % 3);

    // Confetti over the shade: bright pieces, where under it nothing could be brighter than 40%.
    EXPECT_GT(BrightPieces(shot("level-loop-win.png")), 60);

    // The ad stand-in covers the screen; the next level then plays the clip from its start.
    const auto ad = shot("level-loop-ad.png");
    EXPECT_TRUE(ad.AtReference(100, 1000).Near({26, 31, 51, 255}, 10)) << ad.AtReference(100, 1000).Text();
    EXPECT_TRUE(ad.AtReference(100, 1850).Near({26, 31, 51, 255}, 10)) << "over the banner too";
    const auto level2 = FrameOnThePlane(folder / "level-loop-level2.png");
    ASSERT_TRUE(level2);
    EXPECT_LE(*level2, 30) << "under a second into the clip, not left at its end";
    EXPECT_NE(TestSupport::ReadFile(folder / "data" / "ads_events.jsonl")
                  .find(R"("kind":"show","placement":"INTERSTITIAL","loaded":true)"),
              std::string::npos);
}

} // namespace
