/*
 * Owns coroutine frames and turns each co_await into a RoutineWait stored in the promise. The
 * scheduler reads that record to decide when to resume, so nothing here resumes a routine itself.
 */
#include "engine/Routine.h"

#include "engine/Debug.h"
#include "engine/Time.h"

#include <stdexcept>

namespace Engine {

void Routine::promise_type::unhandled_exception() {
    // A failing routine ends; the rest of the frame goes on.
    try {
        // Rethrowing the current exception is what lets the handlers below tell its type.
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Debug::LogException("Routine failed with an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (m_Handle) {
            m_Handle.destroy();
        }
        m_Handle = other.m_Handle;
        other.m_Handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_Handle) {
        m_Handle.destroy();
    }
}

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) {
    h.promise().wait = std::move(wait);
    // The scheduler wants a later frame than this stamp: a NextFrame wait made in frame 7 resumes
    // in frame 8.
    h.promise().wait.frame = Time::FrameCount();
}
} // namespace detail

detail::WaitAwaiter WaitSeconds::operator co_await() const {
    // The deadline is fixed at the co_await: 2 seconds awaited at game time 10 end at 12.
    return {RoutineWait{WaitKind::ScaledSeconds, Time::GameTime() + seconds, 0, {}}};
}
detail::WaitAwaiter WaitRealtime::operator co_await() const {
    return {RoutineWait{WaitKind::RealSeconds, Time::RealtimeSinceStartup() + seconds, 0, {}}};
}
detail::WaitAwaiter NextFrame::operator co_await() const {
    return {RoutineWait{WaitKind::NextFrame, 0, 0, {}}};
}
detail::WaitAwaiter EndOfFrame::operator co_await() const {
    return {RoutineWait{WaitKind::EndOfFrame, 0, 0, {}}};
}
detail::WaitAwaiter WaitUntil::operator co_await() const {
    return {RoutineWait{WaitKind::Until, 0, 0, predicate}};
}

} // namespace Engine
