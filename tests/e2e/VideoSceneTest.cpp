// The shipped scene's video, run through the built game headless: each screenshot's plane shows
// the frame the clock has reached, read back from the frame blocks.
#include "common/TempDir.h"
#include "tools/FrameBlocks.h"

#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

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

} // namespace
