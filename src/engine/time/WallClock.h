#pragma once
// The one source of the calendar date and time. Tests set it to chosen instants.
#include <chrono>

namespace Engine {

class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint NowUtc();
    // Offset of local time from UTC at the given instant.
    static std::chrono::seconds UtcOffset(TimePoint at);

    // Manual mode: a fixed instant and offset; it moves only when advanced.
    static void SetManual(TimePoint utc, std::chrono::seconds utcOffset = std::chrono::seconds{0});
    static void Advance(std::chrono::system_clock::duration by);
    static void UseSystem();
    static bool IsManual();
};

} // namespace Engine
