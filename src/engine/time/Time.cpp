/*
 * Keeps the frame clock of the current context. BeginFrame reads a real or manually advanced clock
 * once per call and derives from it the deltas, the running totals and the frame count, which the
 * getters then return unchanged until the next call. RealtimeSinceStartup instead reads the clock
 * at the moment of the call.
 */
#include "engine/time/Time.h"

#include "engine/core/Context.h"
#include "engine/replay/Replay.h"

#include "engine/core/Debug.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace Engine {
struct TimeState {
    bool manual = false;
    double manualNow = 0.0;
    // Evaluated whenever a TimeState is built, so Reset also restarts the real clock.
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
    double lastFrameClock = 0.0;
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float scale = 1.0f;
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    float fixedDelta = 0.02f;
    float maxDelta = 0.3333333f;
    int64_t frameCount = 0;
    bool inFixed = false;
};

TOVIK_ENGINE_STATE(TimeState)

namespace {

TimeState& State() {
    return Context::Current().Get<TimeState>();
}

double ClockNow() {
    TimeState& s = State();
    const double live =
        s.manual ? s.manualNow : std::chrono::duration<double>(std::chrono::steady_clock::now() - s.realStart).count();
    // Both clocks pass through the replay channel here, so frame timing and RealtimeSinceStartup
    // share one source.
    return Replay::Real(ReplayChannel::Clock, live);
}

} // namespace

float Time::DeltaTime() {
    return State().inFixed ? State().fixedDelta : State().delta;
}
float Time::UnscaledDeltaTime() {
    return State().unscaledDelta;
}
float Time::TimeScale() {
    return State().scale;
}
void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale)) {
        Debug::LogError("Time scale " + std::to_string(scale) + " refused: it must be a finite number");
        return;
    }
    // A negative scale becomes 0, which keeps game time from running backwards.
    State().scale = std::max(0.0f, scale);
}
double Time::GameTime() {
    return State().gameTime;
}
double Time::UnscaledTime() {
    return State().unscaledTime;
}
double Time::RealtimeSinceStartup() {
    return ClockNow();
}
float Time::FixedDeltaTime() {
    return State().fixedDelta;
}
void Time::SetFixedDeltaTime(float step) {
    State().fixedDelta = std::max(step, 0.0001f);
}
float Time::MaximumDeltaTime() {
    return State().maxDelta;
}
void Time::SetMaximumDeltaTime(float maxDelta) {
    State().maxDelta = std::max(maxDelta, 0.0001f);
}
int64_t Time::FrameCount() {
    return State().frameCount;
}
bool Time::InFixedStep() {
    return State().inFixed;
}

void Time::UseRealClock() {
    State().manual = false;
    State().realStart = std::chrono::steady_clock::now();
    // Must go back to 0 with the clock's start; an old reading would make the next frame's delta
    // negative.
    State().lastFrameClock = 0.0;
}

void Time::UseManualClock() {
    State().manual = true;
    State().manualNow = 0.0;
    State().lastFrameClock = 0.0;
}

bool Time::IsManualClock() {
    return State().manual;
}

void Time::AdvanceClock(double seconds) {
    if (seconds > 0) {
        State().manualNow += seconds;
    }
}

void Time::BeginFrame() {
    TimeState& s = State();
    // The first frame's delta is the time since the clock started.
    double now = ClockNow();
    double real = now - s.lastFrameClock;
    s.lastFrameClock = now;
    // Unscaled time follows the clock; only the game's time is clamped after a hitch.
    s.unscaledDelta = static_cast<float>(real);
    // Clamped first, then scaled: a 1 second hitch at scale 0.5 and the default maximum gives
    // about 0.167, while the unscaled delta stays 1.
    s.delta = static_cast<float>(std::min<double>(real, s.maxDelta)) * s.scale;
    s.gameTime += s.delta;
    s.unscaledTime += s.unscaledDelta;
    ++s.frameCount;
}

void Time::SetInFixedStep(bool inStep) {
    State().inFixed = inStep;
}

void Time::Reset() {
    // The choice of clock survives the reset; scale, step limits, totals and the manual clock's
    // reading return to their defaults.
    bool manual = State().manual;
    State() = TimeState{};
    State().manual = manual;
}

} // namespace Engine
