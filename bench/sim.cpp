// The simulator's speed: five-minute sessions of the shipped model simulated per second on one
// core, and how the same batch speeds up on min(4, cores) cores, beside how far a pure compute
// loop scales on the machine in the same run.
#include "RatioReporter.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "services/abtest/ABTestConfig.h"
#include "tools/sim/SimModel.h"
#include "tools/sim/SimRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using namespace Tovik::Sim;

constexpr int PLAYERS = 960;
constexpr int DAYS = 10;
constexpr double SESSIONS = double{PLAYERS} * DAYS;

int Cores() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// The shipped model, with every player playing one five-minute session a day.
const SimModel& Model() {
    static const SimModel model = [] {
        SimModel m = SimModel::Load(Engine::Assets::Root() / "config" / "sim-model.json");
        m.retention = {1.0};
        m.sessionsPerDay = Distribution{};
        m.sessionsPerDay.a = m.sessionsPerDay.min = m.sessionsPerDay.max = 1;
        m.sessionSeconds = Distribution{};
        m.sessionSeconds.a = m.sessionSeconds.min = m.sessionSeconds.max = 300;
        return m;
    }();
    return model;
}

// The shipped test: two variants, weights 1:1.
const std::vector<ABTestConfig>& Tests() {
    static const std::vector<ABTestConfig> tests = [] {
        ABTestConfig t;
        t.KeyName = "ab_interstitial_100";
        t.IsActive = true;
        t.ListEventsAB = {"ab_interstitial_100_v0", "ab_interstitial_100_v1"};
        t.ListRandomRatio = {1, 1};
        return std::vector<ABTestConfig>{t};
    }();
    return tests;
}

void RunBatch(benchmark::State& state, int jobs) {
    Engine::Debug::SetFilterLogType(Engine::LogType::Warning);
    SimSetup setup;
    setup.model = &Model();
    setup.tests = &Tests();
    setup.days = DAYS;
    uint64_t seed = 1;
    for (auto _ : state) {
        setup.seed = seed++;
        std::atomic<int64_t> done{0};
        SimCounts counts = SimRun::Players(setup, nullptr, 0, PLAYERS, jobs, done);
        benchmark::DoNotOptimize(counts.Row(0)[Counter::Sessions]);
    }
    state.counters["sessions"] = SESSIONS;
}

void BM_SimOneCore(benchmark::State& state) {
    RunBatch(state, 1);
}
BENCHMARK(BM_SimOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimCores(benchmark::State& state) {
    RunBatch(state, Cores());
}
BENCHMARK(BM_SimCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the scaling: a fixed amount of pure integer work split over the same threads, so a
// busy or shared machine shows how far any work scales on it at that moment.
uint64_t Spin(uint64_t n, uint64_t x) {
    for (uint64_t i = 0; i < n; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        x ^= x >> 29;
    }
    return x;
}

void RunFloor(benchmark::State& state, int jobs) {
    constexpr uint64_t WORK = 40'000'000;
    for (auto _ : state) {
        std::vector<uint64_t> out(static_cast<size_t>(jobs));
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j) {
            threads.emplace_back([&out, j, jobs] { out[static_cast<size_t>(j)] = Spin(WORK / static_cast<uint64_t>(jobs), static_cast<uint64_t>(j)); });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_FloorOneCore(benchmark::State& state) {
    RunFloor(state, 1);
}
BENCHMARK(BM_FloorOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorCores(benchmark::State& state) {
    RunFloor(state, Cores());
}
BENCHMARK(BM_FloorCores)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const RatioReporter& r) {
    // Times are in milliseconds per batch.
    if (std::optional<double> one = r.Time("BM_SimOneCore/real_time")) {
        std::printf("Sessions per second 1 core: %.0f\n", SESSIONS / (*one / 1000.0));
    }
    std::optional<double> one = r.Time("BM_SimOneCore/real_time");
    std::optional<double> many = r.Time("BM_SimCores/real_time");
    if (one && many && *many > 0) {
        std::printf("Scaling per core: %.3f (on %d cores)\n", *one / *many / Cores(), Cores());
    }
    std::optional<double> floorOne = r.Time("BM_FloorOneCore/real_time");
    std::optional<double> floorMany = r.Time("BM_FloorCores/real_time");
    if (floorOne && floorMany && *floorMany > 0) {
        std::printf("Scaling per core of the floor (a compute loop): %.3f\n", *floorOne / *floorMany / Cores());
    }
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
