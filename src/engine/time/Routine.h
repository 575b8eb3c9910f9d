#pragma once
// Timed routines as C++20 coroutines; main thread only. A routine belongs to the component that
// started it and stops for good when that component's object is deactivated or destroyed, or
// when it is stopped. A stopped routine cancels what it waits for and is never resumed again.
//
// Waiting. A routine suspends only on a RoutineWait (the built-in waits below, or one of your
// own) or on another routine (`int n = co_await Count();` for a `RoutineOf<int> Count()`).
// No wait resumes in the frame it began, except EndOfFrame waits, which resume at the end of
// the frame they began in. Routines resume in the order they were started.
//
// The awaiter protocol: derive from RoutineWait and override what you need.
//   Begin()        the routine has just suspended here: start timing, register a completion.
//   Ready()        WaitMode::Poll only: asked once per pass of the wait's phase (routines run
//                  after Update, or at the end of the frame); true resumes the routine there.
//   Wake()         a token for a parked wait (WaitMode::Park): calling Resume() on it, from
//                  main-thread code, resumes the routine at the next pass. A worker thread hands
//                  the call over through the MainThreadDispatcher. A token of a wait that is
//                  over (resumed, cancelled, its routine stopped) does nothing.
//   Cancel()       the routine was stopped while it waited here: abandon the work; it must not
//                  call back. The awaiter is destroyed right after, as it is after a resume.
//   await_resume() hide the base's one to hand a value to the routine.
// Return your awaiter by value from a call (`co_await web.Get(url)`); the routine's frame keeps
// it for the length of the wait. A custom wait for a web request:
//
//     class RequestWait : public Engine::RoutineWait {
//     public:
//         explicit RequestWait(std::shared_ptr<Transfer> t) : m_Transfer(std::move(t)) {}
//         bool Ready() override { return m_Transfer->Finished(); }   // polled once a frame
//         void Cancel() override { m_Transfer->Abort(); }            // routine stopped meanwhile
//         Response await_resume() { return m_Transfer->TakeResponse(); }
//     private:
//         std::shared_ptr<Transfer> m_Transfer;
//     };
//     RequestWait Get(std::string url);   // starts the transfer
//     ...
//     Response r = co_await Get(url);
//
// and a parked one, resumed by a completion instead of polled:
//
//     class FrameWait : public Engine::RoutineWait {
//     public:
//         explicit FrameWait(Decoder& d) : RoutineWait(Engine::WaitMode::Park), m_Decoder(&d) {}
//         void Begin() override { m_Ticket = m_Decoder->OnFrame([wake = Wake()] { wake.Resume(); }); }
//         void Cancel() override { m_Decoder->Forget(m_Ticket); }
//     private:
//         Decoder* m_Decoder;
//         int m_Ticket = 0;
//     };
//
// GCC 12 destroys a lambda temporary twice when it owns memory (captures a string, a
// shared_ptr, a std::function by value) and stands in a co_await expression, whatever it is
// passed to; such code double-frees even when the routine runs to its end. Name such a lambda
// before the co_await (`auto ready = [s] {...}; co_await WaitUntil{ready};`); WaitUntil refuses
// the temporary form at compile time.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Engine {

class RoutineScheduler;
class RoutineWait;
template <typename T> class RoutineOf;

// Identifies a started routine for StopCoroutine; 0 means none.
struct RoutineId {
    int64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

// Where in the frame a wait is looked at: the routine pass after Update, or the end of frame.
enum class WaitPhase { AfterUpdate, EndOfFrame };
// Poll: Ready() is asked every pass. Park: nothing is asked; the wait's token resumes it.
enum class WaitMode { Poll, Park };

// Resumes one parked wait. Copyable, main thread only; does nothing once the wait is over.
class RoutineWake {
public:
    RoutineWake() = default;
    void Resume() const;

private:
    friend class RoutineScheduler;
    RoutineWake(std::weak_ptr<RoutineScheduler*> scheduler, uint32_t slot, uint32_t stamp)
        : m_Scheduler(std::move(scheduler)), m_Slot(slot), m_Stamp(stamp) {}
    std::weak_ptr<RoutineScheduler*> m_Scheduler;
    uint32_t m_Slot = 0;
    uint32_t m_Stamp = 0;
};

namespace detail {

template <typename A> inline constexpr bool IsRoutine = false;
template <typename T> inline constexpr bool IsRoutine<RoutineOf<T>> = true;

struct PromiseBase {
    // Set when the routine (or the one awaiting it) is started.
    RoutineScheduler* scheduler = nullptr;
    uint32_t slot = 0;
    std::coroutine_handle<> continuation; // the routine awaiting this one; none for a started one
    std::exception_ptr error;             // thrown by an awaited routine, rethrown to its caller

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            std::coroutine_handle<> next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception();

    // Only the engine's waits and other routines can be awaited: a foreign awaiter would
    // suspend the routine where no pass finds it again.
    template <typename A> A&& await_transform(A&& awaitable) {
        using Plain = std::remove_cvref_t<A>;
        static_assert(std::is_base_of_v<RoutineWait, Plain> || IsRoutine<Plain>,
                      "a routine can await only a RoutineWait or another routine");
        return std::forward<A>(awaitable);
    }
};

template <typename T> struct Promise : PromiseBase {
    std::optional<T> value;
    RoutineOf<T> get_return_object();
    template <typename U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};

template <> struct Promise<void> : PromiseBase {
    RoutineOf<void> get_return_object();
    void return_void() {}
};

} // namespace detail

// A routine that hands a T to the routine awaiting it. It runs only when started (as
// `Routine` by StartCoroutine) or awaited; awaiting runs it at once up to its first wait, and
// the awaiting routine goes on right after it ends, in the same pass. An exception it lets
// out is rethrown to the routine awaiting it.
template <typename T> class RoutineOf {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    RoutineOf() = default;
    explicit RoutineOf(Handle h) : m_Handle(h) {}
    RoutineOf(RoutineOf&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    RoutineOf& operator=(RoutineOf&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Handle = std::exchange(other.m_Handle, {});
        }
        return *this;
    }
    RoutineOf(const RoutineOf&) = delete;
    RoutineOf& operator=(const RoutineOf&) = delete;
    ~RoutineOf() { Reset(); }

    // Hands the coroutine frame over to the scheduler.
    Handle Release() { return std::exchange(m_Handle, {}); }

    // Awaiting, from another routine.
    bool await_ready() const noexcept { return !m_Handle || m_Handle.done(); }
    template <typename P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) noexcept {
        promise_type& p = m_Handle.promise();
        p.continuation = caller;
        p.scheduler = caller.promise().scheduler;
        p.slot = caller.promise().slot;
        return m_Handle;
    }
    T await_resume() {
        promise_type& p = m_Handle.promise();
        if (p.error) {
            std::rethrow_exception(p.error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*p.value);
        }
    }

private:
    void Reset() {
        if (m_Handle) {
            m_Handle.destroy();
            m_Handle = {};
        }
    }
    Handle m_Handle;
};

using Routine = RoutineOf<void>;

namespace detail {
template <typename T> RoutineOf<T> Promise<T>::get_return_object() {
    return RoutineOf<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline RoutineOf<void> Promise<void>::get_return_object() {
    return RoutineOf<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
} // namespace detail

// Base of every wait; see the protocol above.
class RoutineWait {
public:
    bool await_ready() const noexcept { return false; }
    template <typename P> void await_suspend(std::coroutine_handle<P> h) { Suspend(h, h.promise()); }
    void await_resume() const noexcept {}

    WaitMode Mode() const { return m_Mode; }
    WaitPhase Phase() const { return m_Phase; }

protected:
    explicit RoutineWait(WaitMode mode = WaitMode::Poll, WaitPhase phase = WaitPhase::AfterUpdate)
        : m_Mode(mode), m_Phase(phase) {}
    // A copy is a fresh wait: it belongs to no routine until awaited.
    RoutineWait(const RoutineWait& other) : m_Mode(other.m_Mode), m_Phase(other.m_Phase) {}
    RoutineWait& operator=(const RoutineWait&) = delete;
    ~RoutineWait() = default;

    virtual void Begin() {}
    virtual bool Ready() { return true; }
    virtual void Cancel() {}
    // Valid from Begin on; the routine resumes at the next pass after Resume() is called.
    RoutineWake Wake() const;

private:
    friend class RoutineScheduler;
    void Suspend(std::coroutine_handle<> h, detail::PromiseBase& promise);

    WaitMode m_Mode;
    WaitPhase m_Phase;
    RoutineScheduler* m_Scheduler = nullptr;
    uint32_t m_Slot = 0;
    uint32_t m_Stamp = 0;
};

// co_await WaitSeconds{2}: scaled game seconds; stands still while the time scale is 0.
struct WaitSeconds final : RoutineWait {
    double seconds;
    WaitSeconds(double s) : seconds(s) {}

private:
    void Begin() override;
    bool Ready() override;
    double m_Until = 0;
};

// co_await WaitRealtime{2.5}: real seconds, whatever the time scale.
struct WaitRealtime final : RoutineWait {
    double seconds;
    WaitRealtime(double s) : seconds(s) {}

private:
    void Begin() override;
    bool Ready() override;
    double m_Until = 0;
};

// co_await NextFrame{}: the routine pass of the next frame.
struct NextFrame final : RoutineWait {};

// co_await EndOfFrame{}: after this frame's GUI pass (the next frame's, when awaited there).
struct EndOfFrame final : RoutineWait {
    EndOfFrame() : RoutineWait(WaitMode::Poll, WaitPhase::EndOfFrame) {}
};

// co_await WaitUntil{condition}: the condition is asked once per routine pass, from the next
// frame on. It may stop its own routine.
struct WaitUntil final : RoutineWait {
    std::function<bool()> predicate;

    template <typename F>
    requires std::is_invocable_r_v<bool, F&> &&
        (!std::is_same_v<std::remove_cvref_t<F>, WaitUntil>)WaitUntil(F&& condition)
        : predicate(std::forward<F>(condition)) {
        // See the note on GCC 12 at the top of this file.
        static_assert(std::is_lvalue_reference_v<F> ||
                          std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                      "a condition that owns memory must be a named variable, not a temporary");
    }

private:
    bool Ready() override { return !predicate || predicate(); }
};

} // namespace Engine
