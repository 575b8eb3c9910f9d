#pragma once
// Work finished on other threads comes back to the main thread through this queue.
// Enqueue is thread-safe; everything else is main thread only.
#include "engine/core/Object.h"

#include <functional>
#include <memory>

namespace Engine {

class MainThreadDispatcher {
public:
    // Runs at the next drain whatever happened meanwhile.
    static void Enqueue(std::function<void()> action);
    // Dropped, unrun, when the owner is gone by the time it would run. Take the token on the
    // main thread when the work starts (a Ref's Life(), Object::LifeToken(), or a weak_ptr of
    // a shared owner) and hand it to the worker.
    static void Enqueue(std::weak_ptr<void> owner, std::function<void()> action);
    template <typename T> static void Enqueue(const Ref<T>& owner, std::function<void()> action) {
        Enqueue(owner.Life(), std::move(action));
    }
    // Main thread: runs every action queued before the call, in order. Returns how many ran.
    static int ExecutePending();
    static bool HasPending();

private:
    static int ExecuteAsRecorded();

public:
    static void Clear();
};

} // namespace Engine
