// An analytics push through the services hub (counter, day counters, a custom-parameter function,
// two sinks) against the same work written by hand: the counter read and written in the stored
// settings, the map filled, the custom function called and merged, two virtual sink calls.
#include "CountingAllocator.h"
#include "RatioReporter.h"
#include "analytics/Sinks.h"

#include "engine/play/HeadlessHost.h"
#include "engine/store/PlayerPrefs.h"
#include "kit/FrameworkRegistry.h"
#include "services/ServiceData.h"
#include "services/ServicesController.h"
#include "services/analytics/IAnalyticEvent.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

using namespace Tovik;

const std::string EVENT = "play_level";

AnalyticParams CustomParams() {
    AnalyticParams extra;
    extra["mode"] = "video";
    return extra;
}

// A hub bound in a headless world (its binding only: stores, counters), with the two sinks.
struct HubWorld {
    HubWorld() {
        RegisterFrameworkComponents();
        host.LoadSceneString(
            R"({"objects": [{"name": "Services", "components": [{"type": "ServicesController"}]}]})");
        hub = host.Find("Services")->GetComponent<ServicesController>();
        hub->Init();
        std::vector<std::unique_ptr<IAnalyticEvent>> sinks;
        sinks.push_back(BenchAnalytics::MakeCountingSink());
        sinks.push_back(BenchAnalytics::MakeSizingSink());
        hub->SetAnalytics(std::move(sinks));
        hub->GetServiceData()->SetDictEventParam(EVENT, &CustomParams);
    }
    Engine::HeadlessHost host;
    ServicesController* hub = nullptr;
};

void BM_PushEvent(benchmark::State& state) {
    HubWorld world;
    long before = AllocationCount();
    for (auto _ : state) {
        world.hub->PushEvent(EVENT, 1, nullptr);
    }
    long allocations = AllocationCount() - before;
    state.counters["allocs_per_push"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(BenchAnalytics::Seen());
}

void BM_FloorPush(benchmark::State& state) {
    HubWorld world; // the same world and settings store, used by hand
    std::vector<std::unique_ptr<IAnalyticEvent>> sinks;
    sinks.push_back(BenchAnalytics::MakeCountingSink());
    sinks.push_back(BenchAnalytics::MakeSizingSink());
    std::function<AnalyticParams()> custom = &CustomParams;
    int dx = 1, dy = 1;
    long before = AllocationCount();
    for (auto _ : state) {
        for (auto& sink : sinks) {
            sink->PushCachedEvents();
        }
        auto param = std::make_shared<AnalyticParams>();
        const std::string key = "EventCount." + EVENT;
        int count = Engine::PlayerPrefs::GetInt(key, 0) + 1;
        Engine::PlayerPrefs::SetInt(key, count);
        (*param)["count"] = count;
        (*param)["Dx"] = dx;
        (*param)["Dy"] = dy;
        AnalyticParams extra = custom();
        for (auto& entry : extra) {
            (*param)[entry.key()] = std::move(entry.value());
        }
        for (auto& sink : sinks) {
            sink->PushEvent(EVENT, 1, param);
        }
    }
    long allocations = AllocationCount() - before;
    state.counters["allocs_per_push"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(BenchAnalytics::Seen());
}

BENCHMARK(BM_PushEvent);
BENCHMARK(BM_FloorPush);

void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("PushEvent/Floor", "BM_PushEvent", "BM_FloorPush");
}

} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
