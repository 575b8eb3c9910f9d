/*
 * Two minimal sinks that fold part of each pushed event into one file-wide total, which Seen
 * returns so that a benchmark can consume it. The total is a plain long that is never reset: it
 * runs on across benchmarks, and pushes must stay on one thread.
 */
#include "analytics/Sinks.h"

namespace BenchAnalytics {
namespace {

long g_Seen = 0;

class CountingSink final : public Tovik::IAnalyticEvent {
public:
    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string& eventName, float, Tovik::AnalyticParamsPtr param) override {
        // "play_level" with a "count" entry adds 10 + 1 = 11; a null map adds the name's length
        // alone.
        g_Seen += static_cast<long>(eventName.size()) + (param && param->contains("count") ? 1 : 0);
    }
    void SetUserProperty(const std::string&, const std::string&) override {}
    bool IsDisable() const override { return false; }
    void SetIsDisable(bool) override {}
};

class SizingSink final : public Tovik::IAnalyticEvent {
public:
    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string&, float value, Tovik::AnalyticParamsPtr param) override {
        g_Seen += static_cast<long>(value) + (param ? static_cast<long>(param->size()) : 0);
    }
    void SetUserProperty(const std::string&, const std::string&) override {}
    bool IsDisable() const override { return false; }
    void SetIsDisable(bool) override {}
};

} // namespace

std::unique_ptr<Tovik::IAnalyticEvent> MakeCountingSink() {
    return std::make_unique<CountingSink>();
}
std::unique_ptr<Tovik::IAnalyticEvent> MakeSizingSink() {
    return std::make_unique<SizingSink>();
}
long Seen() {
    return g_Seen;
}

} // namespace BenchAnalytics
