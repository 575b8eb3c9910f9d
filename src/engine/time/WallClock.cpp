#include "engine/time/WallClock.h"

#include "engine/core/Context.h"

#include <ctime>
#include <mutex>

namespace Engine {
struct WallClockState {
    std::mutex mutex;
    bool manual = false;
    WallClock::TimePoint now{};
    std::chrono::seconds offset{0};
};

TOVIK_ENGINE_STATE(WallClockState)

namespace {

WallClockState& State() {
    return Context::Current().Get<WallClockState>();
}

} // namespace

WallClock::TimePoint WallClock::NowUtc() {
    std::lock_guard lock(State().mutex);
    return State().manual ? State().now : std::chrono::system_clock::now();
}

std::chrono::seconds WallClock::UtcOffset(TimePoint at) {
    {
        std::lock_guard lock(State().mutex);
        if (State().manual) {
            return State().offset;
        }
    }
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    return std::chrono::seconds{local.tm_gmtoff};
}

void WallClock::SetManual(TimePoint utc, std::chrono::seconds utcOffset) {
    std::lock_guard lock(State().mutex);
    State().manual = true;
    State().now = utc;
    State().offset = utcOffset;
}

void WallClock::Advance(std::chrono::system_clock::duration by) {
    std::lock_guard lock(State().mutex);
    State().now += by;
}

void WallClock::UseSystem() {
    std::lock_guard lock(State().mutex);
    State().manual = false;
}

bool WallClock::IsManual() {
    std::lock_guard lock(State().mutex);
    return State().manual;
}

} // namespace Engine
