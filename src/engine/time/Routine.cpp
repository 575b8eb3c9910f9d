/*
 * Connects awaiters to the scheduler: a suspending wait takes over the scheduler and slot from the
 * routine's promise, and its wake token leads back to that slot. The timed waits fix a deadline in
 * Begin and compare it with their clock in Ready.
 */
#include "engine/time/Routine.h"

#include "engine/core/Assert.h"
#include "engine/core/Debug.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/time/Time.h"

#include <stdexcept>
#include <string>

namespace Engine {

namespace detail {
void PromiseBase::unhandled_exception() {
    if (continuation) {
        // The awaiting routine gets it from its co_await.
        error = std::current_exception();
        return;
    }
    // A failing routine ends; the rest of the frame goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Debug::LogException("Routine failed with an unknown exception");
    }
}
} // namespace detail

void RoutineWake::Resume() const {
    // The weak pointer expires with the scheduler, so a token that outlives it does nothing.
    if (auto scheduler = m_Scheduler.lock()) {
        (*scheduler)->Wake(m_Slot, m_Stamp);
    }
}

void RoutineWait::Suspend(std::coroutine_handle<> h, detail::PromiseBase& promise) {
    TOVIK_ASSERT(promise.scheduler != nullptr, "a routine awaited a wait before it was started");
    // Set before Suspended, which calls Begin, where the wait may already ask for its token.
    m_Scheduler = promise.scheduler;
    m_Slot = promise.slot;
    m_Scheduler->Suspended(m_Slot, h, *this);
}

RoutineWake RoutineWait::Wake() const {
    return m_Scheduler ? m_Scheduler->MakeWake(m_Slot, m_Stamp) : RoutineWake();
}

void WaitSeconds::Begin() {
    m_Until = Time::GameTime() + seconds;
}
bool WaitSeconds::Ready() {
    return Time::GameTime() >= m_Until;
}

void WaitRealtime::Begin() {
    m_Until = Time::RealtimeSinceStartup() + seconds;
}
bool WaitRealtime::Ready() {
    return Time::RealtimeSinceStartup() >= m_Until;
}

} // namespace Engine
