// The services scene run by the game binary, then its stored data read back by the prefs tool.
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the game for 30 frames on the services scene with a fresh data folder, then starts the
// prefs tool on that folder to see what was stored. RunApp waits for each process to end, so the
// tool starts only after the game has finished. Both programs are judged by exit code, and the
// tool also by its standard output.
extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the app could not be started or was killed at the time bound.
    int code = -1;
    std::string out;
};

// Runs a built app with its output in a file; a run past the bound is killed and fails.
Outcome RunApp(const fs::path& app, const std::vector<std::string>& args, const fs::path& outFile) {
    std::vector<std::string> argv = {app.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) {
        // These pointers lead into argv's strings, so argv must not change until the spawn is
        // done.
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Outcome outcome;
    int rc = posix_spawn(&pid, app.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << app;
        return outcome;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG, 0 means the child is still running, so this polls every 10 ms until it ends.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be waited for, or it would stay behind as a zombie.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << app << " did not end within 60 s";
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A death by signal is reported the way shells do it: signal 11 gives 139.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(outFile);
    std::stringstream text;
    text << in.rdbuf();
    outcome.out = text.str();
    return outcome;
}

TEST(ServicesScene, AHeadlessRunLeavesTheFirstRunFlagAndBothEncipheredRecords) {
    TestSupport::TempDir dir;
    const fs::path data = dir.Path() / "data";
    const fs::path game = fs::path(TOVIK_APPS_DIR) / "tovik-game";
    const fs::path prefs = fs::path(TOVIK_APPS_DIR) / "tovik-prefs";
    const fs::path scene = fs::path(TOVIK_TEST_DATA_DIR) / "scenes" / "services.json";

    Outcome run =
        RunApp(game, {"--headless", "--frames", "30", "--scene", scene.string(), "--data-dir", data.string()},
               dir.Path() / "game.txt");
    ASSERT_EQ(run.code, 0);

    Outcome list = RunApp(prefs, {"--data-dir", data.string(), "list"}, dir.Path() / "list.txt");
    ASSERT_EQ(list.code, 0);
    EXPECT_NE(list.out.find("ServiceFirstTime\tint\t0\n"), std::string::npos) << list.out;
    // The secure keys are stored hashed, so their names never show in the list.
    EXPECT_EQ(list.out.find("ServiceData"), std::string::npos);
    EXPECT_EQ(list.out.find("PlayerData"), std::string::npos);

    Outcome service = RunApp(prefs, {"--data-dir", data.string(), "get", "--secure", "ServiceData"},
                             dir.Path() / "service.txt");
    EXPECT_EQ(service.code, 0);
    // This record is compared whole, while the player record below holds a play time, so only
    // parts of it are looked for.
    EXPECT_EQ(service.out,
              R"({"isNoAds":false,"isNoAdsReward":false,"isInterFallbackForReward":false,"timeCheckType":0})"
              "\n");
    Outcome player = RunApp(prefs, {"--data-dir", data.string(), "get", "--secure", "PlayerData"},
                            dir.Path() / "player.txt");
    EXPECT_EQ(player.code, 0);
    EXPECT_NE(player.out.find(R"("level":1)"), std::string::npos) << player.out;
    EXPECT_NE(player.out.find(R"("lastPlayTime":")"), std::string::npos) << player.out;
}

} // namespace
