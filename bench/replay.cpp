// The finished game's frame on the null renderer with a replay recording against the same frame
// without one, and the size of an hour of play's recording (no web traffic) per minute. Both
// sides run the same frames of a fresh world each repetition (the clip plays, then waits at its
// first stop), so neither is measured in a later, cheaper or dearer, part of the game. The hour
// is played: scrubbing, taps, levels won and lost, so the file holds a player's input and state.
#include "RatioReporter.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/play/HeadlessHost.h"
#include "engine/play/PlayHost.h"
#include "engine/play/PlayScript.h"
#include "engine/play/PlayScriptRunner.h"
#include "engine/replay/Replay.h"
#include "engine/store/BuildSettings.h"
#include "titles/video/VideoTitle.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "tovik-bench-replay-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return dir;
}

// The shipped scene past its consent panel, on the level's in-game screen, the clip playing.
struct GameWorld {
    explicit GameWorld(const fs::path& record) {
        Engine::Debug::SetFilterLogType(Engine::LogType::Warning);
        Tovik::RegisterVideoTitleComponents();
        Engine::BuildSettings::LoadDefaults();
        // A fresh install each time: every world starts at the consent panel.
        static int runs = 0;
        Engine::Application::SetPersistentDataPath(Scratch() / ("data" + std::to_string(runs++)));
        if (!record.empty()) {
            session = Engine::ReplaySession::Record(record);
        }
        host.LoadSceneFile(Engine::Assets::Root() / "scenes" / "main.json");
        host.Step(5);
        host.Click("Consent/Canvas/Panel/BtnAccept");
        host.Step(120);
    }
    ~GameWorld() {
        if (session) {
            session->Finish({});
        }
    }
    Engine::HeadlessHost host;
    std::unique_ptr<Engine::ReplaySession> session;
};

// Frames per repetition: a little over five minutes of play. Repetitions are short, so there are
// more of them than the suites' default to steady the medians.
constexpr int FRAMES = 20000;
constexpr int REPETITIONS = 30;

void BM_PlainFrame(benchmark::State& state) {
    GameWorld world({});
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
    }
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES)->Repetitions(REPETITIONS);

void BM_RecordedFrame(benchmark::State& state) {
    GameWorld world(Scratch() / "frames.tovik-replay");
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
    }
}
BENCHMARK(BM_RecordedFrame)->Unit(benchmark::kMicrosecond)->Iterations(FRAMES)->Repetitions(REPETITIONS);

// About a minute of play, repeated over the hour: the knob scrubbed both ways and let go, taps
// on the plane and beside the controls, a win and its ad stand-in, a loss and a retry.
constexpr std::string_view ROUND = R"(
wait 2
drag 90 880 700 880 1
wait 1
drag 700 880 300 880 1.5
wait 2
drag 300 880 990 880 0.5
wait 1
tap 540 300
wait 3
press 100 1200
frames 6
release 100 1200
wait 2
drag 90 880 500 880 2
wait 4
click Canvas/Screens/InGame/BtnWin
wait 1.5
click Canvas/Screens/Win/BtnNext
wait 4.5
drag 90 880 400 880 0.8
wait 2
click Canvas/Screens/InGame/BtnLose
wait 1.5
click Canvas/Screens/Lose/BtnRetry
wait 3
drag 90 880 800 880 1.2
wait 5
tap 540 300
wait 2
drag 800 880 200 880 0.7
wait 3
click Canvas/Screens/InGame/BtnWin
wait 1.5
click Canvas/Screens/Win/BtnNext
wait 4.5
)";

// Plays rounds until an hour has passed; returns the minutes played.
double PlayHour(const fs::path& file) {
    GameWorld world(file);
    // The hub's event lines show the levels go by; the log is not part of the file.
    Engine::Debug::SetFilterLogType(Engine::LogType::Log);
    constexpr int64_t HOUR = 60 * 60 * 60;
    int64_t frames = 125;
    Engine::PlayHost play(
        [&] {
            world.host.Step(1, 1.0 / 60.0);
            ++frames;
        },
        1.0 / 60.0);
    const Engine::PlayScript round = Engine::PlayScript::Parse(ROUND, "round");
    while (frames < HOUR) {
        std::string message;
        if (Engine::PlayScriptRunner(play).Run(round, message) != Engine::PlayScriptRunner::DONE) {
            std::fprintf(stderr, "bench_replay: the hour's play stopped: %s\n", message.c_str());
            std::abort();
        }
    }
    // The level events the hub logged: proof the hour moved through levels rather than idling.
    int levels = 0, ads = 0;
    for (const auto& line : world.host.Logs()) {
        levels += line.message.find("play_level") != std::string::npos;
        ads += line.message.find("show_full_ad") != std::string::npos;
    }
    std::printf("Replay hour: %lld frames, %d level lines, %d ad lines\n", static_cast<long long>(frames), levels, ads);
    return static_cast<double>(frames) / 3600.0;
}

void PrintRatios(const RatioReporter& r) {
    const std::string runs = "/iterations:" + std::to_string(FRAMES) + "/repeats:" + std::to_string(REPETITIONS);
    r.PrintRatio("Record/Plain frame", "BM_RecordedFrame" + runs, "BM_PlainFrame" + runs);
    // An hour at 60 frames a second, recorded whole.
    const fs::path file = Scratch() / "hour.tovik-replay";
    const double minutes = PlayHour(file);
    std::printf("Replay MB per minute: %.3f\n", static_cast<double>(fs::file_size(file)) / 1e6 / minutes);
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
