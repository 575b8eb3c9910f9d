// The finished game's frame on the null renderer with a replay recording against the same frame
// without one, and the size of an hour of play's recording (no web traffic) per minute. Both
// sides run the same frames of a fresh world each repetition (the clip plays, then waits at its
// first stop), so neither is measured in a later, cheaper or dearer, part of the game.
#include "RatioReporter.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/play/HeadlessHost.h"
#include "engine/replay/Replay.h"
#include "engine/store/BuildSettings.h"
#include "titles/video/VideoTitle.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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

void PrintRatios(const RatioReporter& r) {
    const std::string runs = "/iterations:" + std::to_string(FRAMES) + "/repeats:" + std::to_string(REPETITIONS);
    r.PrintRatio("Record/Plain frame", "BM_RecordedFrame" + runs, "BM_PlainFrame" + runs);
    // An hour at 60 frames a second, recorded whole.
    const fs::path file = Scratch() / "hour.tovik-replay";
    {
        GameWorld world(file);
        world.host.Step(60 * 60 * 60 - 125, 1.0 / 60.0);
    }
    std::printf("Replay MB per minute: %.3f\n", static_cast<double>(fs::file_size(file)) / 1e6 / 60.0);
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
