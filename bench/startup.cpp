// The cold start of the finished game (tovik-game --headless --frames 1 over the shipped scene)
// against its floor: a program that starts SDL with the offscreen video driver, opens the same
// settings file with SQLite and quits. Both are child processes of this one, started the same
// way; this very binary is the floor when run as `bench_startup --floor DATA_DIR`.
#include "RatioReporter.h"

#include <SDL.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_Self;
std::string g_Game;
std::filesystem::path g_Data;

int Floor(const char* dataDir) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "floor: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    sqlite3* db = nullptr;
    const std::string file = std::string(dataDir) + "/settings.db";
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "floor: cannot open %s\n", file.c_str());
        sqlite3_close(db);
        SDL_Quit();
        return 1;
    }
    sqlite3_close(db);
    SDL_Quit();
    return 0;
}

// Runs a child to its end with its output dropped; false when it did not exit 0.
bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_StartupGame(benchmark::State& state) {
    for (auto _ : state) {
        if (!Run({g_Game, "--headless", "--frames", "1", "--data-dir", g_Data.string()})) {
            state.SkipWithError("tovik-game failed");
            return;
        }
    }
}

void BM_StartupFloor(benchmark::State& state) {
    for (auto _ : state) {
        if (!Run({g_Self, "--floor", g_Data.string()})) {
            state.SkipWithError("the floor failed");
            return;
        }
    }
}

// One start a measurement; repeated (20 times unless the caller chose) and interleaved, medians.
BENCHMARK(BM_StartupGame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
        return Floor(argv[2]);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup TOVIK_GAME [--benchmark_* flags]\n");
        return 2;
    }
    g_Self = std::filesystem::canonical("/proc/self/exe").string();
    g_Game = argv[1];
    char pattern[] = "/tmp/tovik-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_Data = pattern;
    // A returning player: consent given once, so the whole game starts (not just its consent
    // panel). This also writes the settings file both then open: the starts measured are warm on
    // disk, cold in process.
    const std::string prefs = (std::filesystem::path(g_Game).parent_path() / "tovik-prefs").string();
    if (!Run({prefs, "--data-dir", g_Data.string(), "set", "--int", "IS_ACCEPT_CONSENT", "1"})) {
        std::fprintf(stderr, "bench_startup: %s did not run\n", prefs.c_str());
        return 1;
    }
    if (!Run({g_Game, "--headless", "--frames", "1", "--data-dir", g_Data.string()})) {
        std::fprintf(stderr, "bench_startup: %s did not start\n", g_Game.c_str());
        return 1;
    }
    std::vector<char*> args{argv[0]};
    static char repetitions[] = "--benchmark_repetitions=20";
    bool chosen = false;
    for (int i = 2; i < argc; ++i) {
        chosen = chosen || std::string(argv[i]).starts_with("--benchmark_repetitions");
    }
    if (!chosen) {
        args.push_back(repetitions);
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(interleave);
    args.push_back(aggregates);
    for (int i = 2; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.PrintRatio("Startup/Floor", "BM_StartupGame/iterations:1/real_time",
                        "BM_StartupFloor/iterations:1/real_time");
    reporter.PrintTime("Startup ms", "BM_StartupGame/iterations:1/real_time");
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_Data, ec);
    return 0;
}
