/*
 * Sleeps until a deadline that moves on by one period per call, so small oversleeps do not add up.
 */
#include "engine/play/FramePacer.h"

#include "engine/core/Application.h"

#include <thread>

namespace Engine {

int FramePacer::FrameRate() {
    int fps = Application::TargetFrameRate();
    return fps > 0 ? fps : DEFAULT_FRAME_RATE;
}

void FramePacer::Wait() {
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / FrameRate()));
    const auto now = Clock::now();
    // No deadline yet on the first call: it counts from now and sleeps one period.
    if (m_Next == Clock::time_point{}) {
        m_Next = now;
    }
    m_Next += period;
    if (m_Next <= now) {
        m_Next = now; // behind: start afresh rather than rush
        return;
    }
    std::this_thread::sleep_until(m_Next);
}

} // namespace Engine
