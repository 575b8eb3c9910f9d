#pragma once
// Work finished on other threads comes back to the main thread through this queue.
#include <functional>

namespace Engine {

class MainThreadDispatcher {
public:
    // Thread-safe.
    static void Enqueue(std::function<void()> action);
    // Main thread: runs every action queued before the call, in order. Returns how many ran.
    static int ExecutePending();
    static bool HasPending();
    static void Clear();
};

} // namespace Engine
