#pragma once
// Frame time. The frame loop advances it once a frame from its clock: the real monotonic
// clock in the app, a manual one in tests.
#include <cstdint>

namespace Engine {

class Time {
public:
    // Scaled: the last frame's real delta, clamped to MaximumDeltaTime, times the time scale.
    static float DeltaTime();
    // The last frame's real delta, not clamped: unscaled time follows the clock.
    static float UnscaledDeltaTime();
    static float TimeScale();
    // A scale that is not finite is refused (logged, the scale stays); below 0 counts as 0.
    static void SetTimeScale(float scale);
    // Scaled seconds since start, advanced once a frame.
    static double GameTime();
    static double UnscaledTime();
    // Reads the clock now, not the frame's stamp.
    static double RealtimeSinceStartup();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float step);
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float maxDelta);
    static int64_t FrameCount();
    static bool InFixedStep();

    // Clock selection. A manual clock stands still until AdvanceClock.
    static void UseRealClock();
    static void UseManualClock();
    static bool IsManualClock();
    static void AdvanceClock(double seconds);

    // Called by the frame loop only.
    static void BeginFrame();
    static void SetInFixedStep(bool inStep);
    static void Reset();
};

} // namespace Engine
