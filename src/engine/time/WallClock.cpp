/*
 * Gives the current UTC time and the local offset, either from the system or from manually set
 * values held per engine context. Both queries pass their live value through Replay::Int and
 * return its result, so callers don't see the live reading directly. One mutex guards the manual
 * state.
 */
#include "engine/time/WallClock.h"

#include "engine/core/Context.h"
#include "engine/replay/Replay.h"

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
    TimePoint live;
    {
        std::lock_guard lock(State().mutex);
        // Mode and instant are read under one lock, so a SetManual on another thread cannot be
        // seen half done.
        live = State().manual ? State().now : std::chrono::system_clock::now();
    }
    return TimePoint(TimePoint::duration(Replay::Int(ReplayChannel::WallClock, live.time_since_epoch().count())));
}

std::chrono::seconds WallClock::UtcOffset(TimePoint at) {
    std::chrono::seconds live;
    {
        std::lock_guard lock(State().mutex);
        live = State().offset;
    }
    // The lock above must be released by now: IsManual takes the same mutex, which is not
    // recursive.
    if (!IsManual()) {
        std::time_t t = std::chrono::system_clock::to_time_t(at);
        std::tm local{};
        localtime_r(&t, &local);
        // The offset is the one in force at that instant, so it can differ between summer and
        // winter; two hours ahead of UTC gives 7200.
        live = std::chrono::seconds{local.tm_gmtoff};
    }
    return std::chrono::seconds{Replay::Int(ReplayChannel::UtcOffset, live.count())};
}

void WallClock::SetManual(TimePoint utc, std::chrono::seconds utcOffset) {
    std::lock_guard lock(State().mutex);
    State().manual = true;
    State().now = utc;
    State().offset = utcOffset;
}

void WallClock::Advance(std::chrono::system_clock::duration by) {
    std::lock_guard lock(State().mutex);
    // Has no lasting effect in system mode, since SetManual overwrites the instant.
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
