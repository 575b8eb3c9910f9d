// One headless frame of a world of N components with an empty Update, against its floor: a loop
// of N virtual Update calls on the same components. Also counts the allocations of a steady frame.
#include "RatioReporter.h"
#include "frame/Components.h"

#include "engine/HeadlessHost.h"
#include "engine/World.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long> g_Allocations{0};
}

// The counting allocator pairs malloc with free itself; GCC cannot see that through the
// replaced operators and warns about a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_Allocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

struct FrameWorld {
    explicit FrameWorld(int n) {
        for (int i = 0; i < n; ++i) {
            Engine::GameObject& go = Engine::World::Get().CreateGameObject("O" + std::to_string(i));
            components.push_back(&go.AddComponent<FrameBench::EmptyUpdate>());
        }
        host.Step(2); // everything started, storage grown
    }
    Engine::HeadlessHost host;
    std::vector<Engine::Component*> components;
};

void BM_Frame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    const long before = g_Allocations.load();
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(g_Allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_FloorFrame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (Engine::Component* c : world.components) {
            c->Update();
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_Frame)->Arg(1000);
BENCHMARK(BM_FloorFrame)->Arg(1000);

namespace {
void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("Frame/Floor N=1000", "BM_Frame/1000", "BM_FloorFrame/1000");
}
} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
