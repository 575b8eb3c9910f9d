// Starting and stopping many routines in one frame: the cost per routine should not grow with
// their number. StartStop 4000/100 per-routine compares the cost per routine at 4,000 with the
// cost per routine at 100, each measured as whole frames.
#include "RatioReporter.h"

#include "engine/scene/Component.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/World.h"

#include <vector>

namespace {

Engine::Routine Waits() {
    co_await Engine::WaitSeconds{1};
}

// Starts `count` routines in its Update and stops each of them again, in start order.
class Churn : public Engine::Component {
public:
    int count = 0;
    std::vector<Engine::RoutineId> ids;
    void Update() override {
        for (int i = 0; i < count; ++i) {
            ids.push_back(StartCoroutine(Waits()));
        }
        for (Engine::RoutineId id : ids) {
            StopCoroutine(id);
        }
        ids.clear();
    }
};

void BM_StartStop(benchmark::State& state) {
    Engine::HeadlessHost host;
    Churn& churn = Engine::World::Get().CreateGameObject("Churn").AddComponent<Churn>();
    churn.count = static_cast<int>(state.range(0));
    churn.ids.reserve(static_cast<size_t>(churn.count));
    host.Step(); // Start, and one round to warm up
    for (auto _ : state) {
        host.Step();
    }
    if (Engine::World::Get().RoutineCount() != 0) {
        state.SkipWithError("routines left running");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_StartStop)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("StartStop 4000/100 per-routine", "BM_StartStop/4000", "BM_StartStop/100", 100.0 / 4000.0);
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
