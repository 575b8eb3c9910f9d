#include "engine/MainThreadDispatcher.h"

#include "engine/Context.h"
#include "engine/Guarded.h"

#include "engine/Debug.h"

#include <mutex>
#include <vector>

namespace Engine {
struct DispatcherState {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> running;
};

TOVIK_ENGINE_STATE(DispatcherState)

namespace {

DispatcherState& TheQueue() {
    return Context::Current().Get<DispatcherState>();
}

} // namespace

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    if (!action) {
        return;
    }
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().pending.push_back(std::move(action));
}

int MainThreadDispatcher::ExecutePending() {
    TOVIK_ASSERT_MAIN_THREAD("MainThreadDispatcher::ExecutePending");
    DispatcherState& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        if (q.pending.empty()) {
            return 0;
        }
        q.running.swap(q.pending);
    }
    // Actions run outside the lock: they may enqueue more, which wait for the next call.
    std::vector<std::function<void()>> batch = std::move(q.running);
    q.running.clear();
    for (auto& action : batch) {
        // A failing action ends only itself: the ones queued after it still run, and the frame goes on.
        Guarded(action, "unknown exception in a queued main-thread action");
    }
    return static_cast<int>(batch.size());
}

bool MainThreadDispatcher::HasPending() {
    std::lock_guard lock(TheQueue().mutex);
    return !TheQueue().pending.empty();
}

void MainThreadDispatcher::Clear() {
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().pending.clear();
}

} // namespace Engine
