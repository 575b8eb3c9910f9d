#include "engine/core/MainThreadDispatcher.h"

#include "engine/core/Context.h"
#include "engine/core/Guarded.h"
#include "engine/replay/Replay.h"

#include "engine/core/Debug.h"

#include "engine/time/Time.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {
namespace {

// How long a replay waits for a worker's hand-in that the recording had by then.
constexpr auto DELIVERY_WAIT = std::chrono::seconds(10);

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
    int64_t drainFrame = -1;
    int64_t drainsInFrame = 0;
};

TOVIK_ENGINE_STATE(DispatcherState)

namespace {

DispatcherState& TheQueue() {
    return Context::Current().Get<DispatcherState>();
}

// Which drain of the frame this is: the frame drains once and the services hub again.
int64_t DrainOfFrame() {
    DispatcherState& q = TheQueue();
    if (q.drainFrame != Time::FrameCount()) {
        q.drainFrame = Time::FrameCount();
        q.drainsInFrame = 0;
    }
    return q.drainsInFrame++;
}

// Runs what a drain took, outside the lock: actions may enqueue more, which wait for the next call.
int RunTaken(DispatcherState& q) {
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
    if (Replay::IsPlaying()) {
        return ExecuteAsRecorded();
    }
    const int64_t drain = Replay::IsRecording() ? DrainOfFrame() : 0;
    {
        std::lock_guard lock(q.mutex);
        if (q.pending.empty()) {
            return 0;
        }
        q.running.swap(q.pending);
    }
    if (Replay::IsRecording()) {
        Replay::CountAt(ReplayChannel::Deliveries, drain, static_cast<int64_t>(q.running.size()));
    }
    return RunTaken(q);
}

int MainThreadDispatcher::ExecuteAsRecorded() {
    DispatcherState& q = TheQueue();
    // As many as the recording's drain took, waiting for a worker that has not handed its work
    // in yet; what came in beyond them waits for the frame the recording ran it on.
    const auto wanted = static_cast<size_t>(Replay::CountAt(ReplayChannel::Deliveries, DrainOfFrame(), 0));
    if (wanted == 0) {
        return 0;
    }
    const auto giveUp = std::chrono::steady_clock::now() + DELIVERY_WAIT;
    for (;;) {
        {
            std::lock_guard lock(q.mutex);
            if (q.pending.size() >= wanted || std::chrono::steady_clock::now() >= giveUp) {
                const size_t n = std::min(wanted, q.pending.size());
                q.running.assign(std::make_move_iterator(q.pending.begin()),
                                 std::make_move_iterator(q.pending.begin() + static_cast<std::ptrdiff_t>(n)));
                q.pending.erase(q.pending.begin(), q.pending.begin() + static_cast<std::ptrdiff_t>(n));
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return RunTaken(q);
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
