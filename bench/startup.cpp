// The cold start of the finished game (tovik-game --headless --frames 1 over the shipped scene), to
// its first presented frame, against its floor: a program that starts SDL with the offscreen video
// driver, opens the same settings file with SQLite and quits. The game's first frame shows the
// clip's first picture (a stepped clock waits for it; the check runs below fail when the log says
// it did not come, or when the picture a start takes from the poster cache is not the decoder's),
// so putting work off past frame 1 cannot shorten the figure. The game is timed twice: with the
// clip's first picture kept by the runs before (a returning player's start) and with the cache
// emptied before each start (the first start after an install or a new clip). With a second
// title (`--title PATH`, examples/tapper) its start to its first presented frame is timed too.
// All are child processes of this one, started the same way; a game tells its first frame on the
// pipe it is given in TOVIK_FIRST_FRAME_FD. This very binary is the floor when run as
// `bench_startup --floor DATA_DIR`.
#include "RatioReporter.h"

#include <SDL.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string g_Self;
std::string g_Game;
std::string g_Title;
std::filesystem::path g_Data;
std::filesystem::path g_TitleData;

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

// Runs a child with its output dropped; the seconds from its start to the line it writes on its
// first frame (to its end when it writes none, or when `toFirstFrame` is false); nothing when it
// did not exit 0 or never told its first frame.
std::optional<double> Timed(std::vector<std::string> args, bool toFirstFrame) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (toFirstFrame && ::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    constexpr int CHILD_FD = 3;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("TOVIK_FIRST_FRAME_FD=")) {
            env.emplace_back(*e);
        }
    }
    if (toFirstFrame) {
        env.push_back("TOVIK_FIRST_FRAME_FD=" + std::to_string(CHILD_FD));
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (toFirstFrame) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], CHILD_FD);
    }
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::optional<double> seconds;
    if (toFirstFrame) {
        ::close(fds[1]);
        char line[64];
        ssize_t n = 0;
        while (rc == 0 && (n = ::read(fds[0], line, sizeof line)) < 0 && errno == EINTR) {
        }
        if (n > 0) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        ::close(fds[0]);
    }
    if (rc != 0) {
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!toFirstFrame) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return seconds;
}

std::vector<std::string> GameArgs(const std::string& game, const std::filesystem::path& data) {
    return {game, "--headless", "--frames", "1", "--data-dir", data.string()};
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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

void TimeStart(benchmark::State& state, const std::vector<std::string>& args, bool toFirstFrame,
               const char* failure, const std::function<void()>& before = {}) {
    for (auto _ : state) {
        if (before) {
            before();
        }
        const std::optional<double> seconds = Timed(args, toFirstFrame);
        if (!seconds) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

void BM_StartupGame(benchmark::State& state) {
    TimeStart(state, GameArgs(g_Game, g_Data), true, "tovik-game failed or told no first frame");
}

void BM_StartupGameColdCache(benchmark::State& state) {
    TimeStart(state, GameArgs(g_Game, g_Data), true, "tovik-game failed or told no first frame", [] {
        std::error_code ec;
        std::filesystem::remove_all(g_Data / "cache", ec);
    });
}

void BM_StartupTitle(benchmark::State& state) {
    TimeStart(state, GameArgs(g_Title, g_TitleData), true, "the title failed or told no first frame");
}

void BM_StartupFloor(benchmark::State& state) {
    TimeStart(state, {g_Self, "--floor", g_Data.string()}, false, "the floor failed");
}

// One start a measurement; repeated (20 times unless the caller chose) and interleaved, medians.
BENCHMARK(BM_StartupGame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StartupGameColdCache)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StartupFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// A returning player (consent given once, so the whole game starts, not just its consent panel):
// this also writes the settings file the floor opens too, so the starts measured are warm on
// disk, cold in process. The check run keeps its log: a clip that did not open, or a first
// picture that did not come, is an error there.
bool Prepare(const std::string& game, const std::filesystem::path& data, const std::string& prefs,
             const std::vector<std::string>& prefsArgs) {
    std::vector<std::string> set{prefs};
    set.insert(set.end(), prefsArgs.begin(), prefsArgs.end());
    for (const std::string& a : {std::string("--data-dir"), data.string(), std::string("set"),
                                 std::string("--int"), std::string("IS_ACCEPT_CONSENT"), std::string("1")}) {
        set.push_back(a);
    }
    if (!Run(set)) {
        std::fprintf(stderr, "bench_startup: %s did not run\n", prefs.c_str());
        return false;
    }
    const std::filesystem::path log = data / "check.log";
    std::vector<std::string> check = GameArgs(game, data);
    check.insert(check.end(), {"--log", log.string()});
    if (!Timed(check, true)) {
        std::fprintf(stderr, "bench_startup: %s did not start or told no first frame\n", game.c_str());
        return false;
    }
    if (const std::string text = ReadText(log); text.find("[Error] Video") != std::string::npos) {
        std::fprintf(stderr, "bench_startup: %s showed no picture of its clip on its first frame:\n%s", game.c_str(),
                     text.c_str());
        return false;
    }
    return true;
}

// The game's start from the poster cache: it takes its first picture from there, and that frame
// is, pixel for pixel, the frame of a start that decoded it.
bool CheckPosterStart(const std::string& game, const std::filesystem::path& data) {
    const std::filesystem::path log = data / "poster.log";
    const std::filesystem::path cold = data / "cold.png";
    const std::filesystem::path warm = data / "warm.png";
    std::vector<std::string> run = GameArgs(game, data);
    std::error_code ec;
    std::filesystem::remove_all(data / "cache", ec);
    std::vector<std::string> first = run;
    first.insert(first.end(), {"--screenshot-at", "1:" + cold.string()});
    run.insert(run.end(), {"--screenshot-at", "1:" + warm.string(), "--log", log.string()});
    if (!Run(first) || !Run(run)) {
        std::fprintf(stderr, "bench_startup: %s did not run for its poster check\n", game.c_str());
        return false;
    }
    const std::string text = ReadText(log);
    if (text.find("first picture from the poster cache") == std::string::npos ||
        text.find("[Error] Video") != std::string::npos) {
        std::fprintf(stderr, "bench_startup: %s did not start from its kept first picture:\n%s", game.c_str(),
                     text.c_str());
        return false;
    }
    if (ReadText(cold).empty() || ReadText(cold) != ReadText(warm)) {
        std::fprintf(stderr, "bench_startup: the first frame from the poster cache is not the decoded one (%s, %s)\n",
                     cold.c_str(), warm.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
        return Floor(argv[2]);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup TOVIK_GAME [--title PATH --title-assets DIR] [--benchmark_* flags]\n");
        return 2;
    }
    g_Self = std::filesystem::canonical("/proc/self/exe").string();
    g_Game = argv[1];
    std::string titleAssets;
    int first = 2;
    while (first + 1 < argc && (std::strcmp(argv[first], "--title") == 0 ||
                                std::strcmp(argv[first], "--title-assets") == 0)) {
        (std::strcmp(argv[first], "--title") == 0 ? g_Title : titleAssets) = argv[first + 1];
        first += 2;
    }
    char pattern[] = "/tmp/tovik-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_Data = pattern;
    g_TitleData = g_Data / "title";
    const std::string prefs = (std::filesystem::path(g_Game).parent_path() / "tovik-prefs").string();
    if (!Prepare(g_Game, g_Data, prefs, {}) || !CheckPosterStart(g_Game, g_Data)) {
        return 1;
    }
    if (!g_Title.empty()) {
        std::vector<std::string> assets;
        if (!titleAssets.empty()) {
            assets = {"--assets", titleAssets};
        }
        if (!Prepare(g_Title, g_TitleData, prefs, assets)) {
            return 1;
        }
        benchmark::RegisterBenchmark("BM_StartupTitle", &BM_StartupTitle)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    std::vector<char*> args{argv[0]};
    static char repetitions[] = "--benchmark_repetitions=20";
    bool chosen = false;
    for (int i = first; i < argc; ++i) {
        chosen = chosen || std::string(argv[i]).starts_with("--benchmark_repetitions");
    }
    if (!chosen) {
        args.push_back(repetitions);
    }
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(interleave);
    args.push_back(aggregates);
    for (int i = first; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    const std::string game = "BM_StartupGame/iterations:1/manual_time";
    const std::string floor = "BM_StartupFloor/iterations:1/manual_time";
    const std::string title = "BM_StartupTitle/iterations:1/manual_time";
    reporter.PrintRatio("Startup/Floor", game, floor);
    reporter.PrintRatio("Startup/Floor cold cache", "BM_StartupGameColdCache/iterations:1/manual_time", floor);
    reporter.PrintRatio("Startup/TitleFloor", title, floor);
    reporter.PrintTime("Startup ms", game);
    reporter.PrintTime("Startup cold cache ms", "BM_StartupGameColdCache/iterations:1/manual_time");
    reporter.PrintTime("Startup floor ms", floor);
    reporter.PrintTime("Startup title ms", title);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_Data, ec);
    return 0;
}
