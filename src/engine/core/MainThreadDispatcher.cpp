#include "engine/core/MainThreadDispatcher.h"

#include "engine/core/Context.h"
#include "engine/core/Guarded.h"

#include "engine/core/Debug.h"

#include <mutex>
#include <vector>

namespace Engine {
namespace {

struct Action {
    std::function<void()> run;
    std::weak_ptr<void> owner;
    bool owned = false;
};

} // namespace

struct DispatcherState {
    std::mutex mutex;
    std::vector<Action> pending;
    std::vector<Action> running;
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
    TheQueue().pending.push_back({std::move(action), {}, false});
}

void MainThreadDispatcher::Enqueue(std::weak_ptr<void> owner, std::function<void()> action) {
    if (!action) {
        return;
    }
    std::lock_guard lock(TheQueue().mutex);
    TheQueue().pending.push_back({std::move(action), std::move(owner), true});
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
    std::vector<Action> batch = std::move(q.running);
    q.running.clear();
    int ran = 0;
    for (auto& action : batch) {
        // Checked, not locked: holding the token would make the owner's handles read alive.
        if (action.owned && action.owner.expired()) {
            continue;
        }
        ++ran;
        // A failing action ends only itself: the ones queued after it still run, and the frame goes on.
        Guarded(action.run, "unknown exception in a queued main-thread action");
    }
    return ran;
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
