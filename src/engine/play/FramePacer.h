#pragma once
// Sleeps out the rest of a frame so a run keeps to Application::TargetFrameRate() (60 when
// unset) instead of spinning a core. A late frame is not made up for.
#include <chrono>

namespace Engine {

class FramePacer {
public:
    static constexpr int DEFAULT_FRAME_RATE = 60;
    // Frames per second the pacer keeps to now.
    static int FrameRate();
    // Call once a frame, after the frame.
    void Wait();

private:
    std::chrono::steady_clock::time_point m_Next{};
};

} // namespace Engine
