#pragma once
// Timed routines as C++20 coroutines. A routine belongs to the component that started it and
// stops for good when that component's object is deactivated or destroyed, or when stopped.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace Engine {

enum class WaitKind { None, ScaledSeconds, RealSeconds, NextFrame, EndOfFrame, Until };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double until = 0.0;
    int64_t frame = 0;
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_Handle(h) {}
    Routine(Routine&& other) noexcept : m_Handle(other.m_Handle) { other.m_Handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine frame over to the scheduler.
    Handle Release() {
        Handle h = m_Handle;
        m_Handle = {};
        return h;
    }

private:
    Handle m_Handle;
};

// Identifies a started routine for StopCoroutine; 0 means none.
struct RoutineId {
    int64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
} // namespace detail

// co_await WaitSeconds{2}: scaled game seconds; stands still while the time scale is 0.
struct WaitSeconds {
    double seconds;
    detail::WaitAwaiter operator co_await() const;
};
// co_await WaitRealtime{2.5}: real seconds since start, whatever the time scale.
struct WaitRealtime {
    double seconds;
    detail::WaitAwaiter operator co_await() const;
};
struct NextFrame {
    detail::WaitAwaiter operator co_await() const;
};
struct EndOfFrame {
    detail::WaitAwaiter operator co_await() const;
};
// GCC 12 destroys the temporaries of a co_await expression twice when the routine is stopped
// while it waits: capture only pointers or references in a temporary condition, or name the
// WaitUntil before awaiting it when the condition owns memory.
struct WaitUntil {
    std::function<bool()> predicate;
    detail::WaitAwaiter operator co_await() const;
};

} // namespace Engine
