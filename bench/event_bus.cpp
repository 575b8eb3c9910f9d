// Event delivery through a live event controller against a hand-written loop over the same
// listeners (the floor) and Boost.Signals2 (the peer). Every listener does the same work; the
// listeners are of two types defined in another file, so every path calls them through their
// base, as the bus must, with no compiler flag needed to keep the floor honest.
#include "CountingAllocator.h"
#include "RatioReporter.h"
#include "event_bus/Listeners.h"

#include "engine/play/HeadlessHost.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "kit/FrameworkRegistry.h"
#include "framework/IEventBehaviour.h"

#include <atomic>
#include <boost/signals2.hpp>
#include <cstdlib>
#include <new>
#include <string>

namespace {

using namespace Tovik;

// A live scene: an event controller with `n` listeners under it, of two types in turn.
struct BusWorld {
    explicit BusWorld(int n) {
        RegisterFrameworkComponents();
        BenchEvents::RegisterListeners();
        ResetFrameworkStatics();
        std::string scene =
            R"({"objects": [{"name": "EC", "components": [{"type": "EventController"}], "children": [)";
        for (int i = 0; i < n; ++i) {
            scene += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) +
                     R"(", "components": [{"type": ")" + (i % 2 ? "LoseCounter" : "WinCounter") + R"("}]})";
        }
        scene += "]}]}";
        host.LoadSceneString(scene);
        host.Step();
        listeners = Engine::World::Get().FindObjectsOfType<IEventListener>();
    }
    ~BusWorld() { ResetFrameworkStatics(); }
    Engine::HeadlessHost host;
    std::vector<IEventListener*> listeners;
};

void BM_RaiseEvent(benchmark::State& state) {
    BusWorld world(static_cast<int>(state.range(0)));
    if (EventController::Instance()->ListenerCount() != world.listeners.size()) {
        state.SkipWithError("listeners not collected");
        return;
    }
    const EventParam param;
    long before = AllocationCount();
    for (auto _ : state) {
        EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN, param);
    }
    long allocations = AllocationCount() - before;
    state.counters["allocs_per_delivery"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_FloorVirtualLoop(benchmark::State& state) {
    BusWorld world(static_cast<int>(state.range(0)));
    const std::vector<IEventListener*>& listeners = world.listeners;
    const EventParam param;
    for (auto _ : state) {
        for (IEventListener* listener : listeners) {
            if (listener->IsActive()) {
                listener->OnEventRaise(EventList::GamePlay::LEVEL_WIN, param);
            }
        }
        benchmark::ClobberMemory();
    }
}

void BM_Signals2(benchmark::State& state) {
    BusWorld world(static_cast<int>(state.range(0)));
    boost::signals2::signal<void(std::string_view, const EventParam&)> signal;
    for (IEventListener* listener : world.listeners) {
        signal.connect([listener](std::string_view name, const EventParam& param) {
            if (listener->IsActive()) {
                listener->OnEventRaise(name, param);
            }
        });
    }
    const EventParam param;
    for (auto _ : state) {
        signal(EventList::GamePlay::LEVEL_WIN, param);
    }
}

BENCHMARK(BM_RaiseEvent)->Arg(8)->Arg(64);
BENCHMARK(BM_FloorVirtualLoop)->Arg(8)->Arg(64);
BENCHMARK(BM_Signals2)->Arg(8)->Arg(64);

void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("RaiseEvent/Floor N=8", "BM_RaiseEvent/8", "BM_FloorVirtualLoop/8");
    r.PrintRatio("RaiseEvent/Floor N=64", "BM_RaiseEvent/64", "BM_FloorVirtualLoop/64");
    r.PrintRatio("RaiseEvent/Signals2 N=64", "BM_RaiseEvent/64", "BM_Signals2/64");
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
