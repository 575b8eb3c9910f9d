#pragma once
// All engine state in one owner: the world, time, input, application facts, stored settings,
// build settings, scene list, log handlers and filter, the main-thread dispatcher, the random
// generator and the wall clock, and the states of the modules above the core (the web client, the
// immediate GUI), made on their first use. The static facades (Time::, Input::, World::Get(), ...) forward to
// the current context.
//
// A context is current from its construction to its destruction, stacked: constructing one hides
// the one before, destroying it brings that one back (destroy in reverse order). With none
// constructed, a process-wide default context is current. A host (the test host, the game's loop)
// makes its own, so every run starts from fresh state and leaves nothing behind.
//
// Main thread only, except what a facade promises itself (the dispatcher's Enqueue, logging, the
// wall clock and build settings are thread-safe).
#include "engine/core/Assert.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

namespace Engine {

class World;
struct TimeState;
struct InputState;
struct ApplicationState;
struct LoggerState;
struct PrefsState;
struct SceneManagerState;
struct SettingsState;
struct DispatcherState;
struct RandomState;
struct WallClockState;

// Each subsystem defines its state struct in its own .cpp and, there, TOVIK_ENGINE_STATE(Type).
struct StateDeleter {
    void operator()(TimeState* state) const;
    void operator()(InputState* state) const;
    void operator()(ApplicationState* state) const;
    void operator()(LoggerState* state) const;
    void operator()(PrefsState* state) const;
    void operator()(SceneManagerState* state) const;
    void operator()(SettingsState* state) const;
    void operator()(DispatcherState* state) const;
    void operator()(RandomState* state) const;
    void operator()(WallClockState* state) const;
};
template <typename S> using StatePtr = std::unique_ptr<S, StateDeleter>;
void MakeState(StatePtr<TimeState>& out);
void MakeState(StatePtr<InputState>& out);
void MakeState(StatePtr<ApplicationState>& out);
void MakeState(StatePtr<LoggerState>& out);
void MakeState(StatePtr<PrefsState>& out);
void MakeState(StatePtr<SceneManagerState>& out);
void MakeState(StatePtr<SettingsState>& out);
void MakeState(StatePtr<DispatcherState>& out);
void MakeState(StatePtr<RandomState>& out);
void MakeState(StatePtr<WallClockState>& out);

// The states of modules the core does not know, one per type: each is made on its first use and
// they are dropped in the reverse order of their making.
class ModuleStates {
public:
    ModuleStates() = default;
    ModuleStates(const ModuleStates&) = delete;
    ModuleStates& operator=(const ModuleStates&) = delete;
    ~ModuleStates();

    void* Find(const void* key) const;
    void* Add(const void* key, void* state, void (*drop)(void*));

private:
    struct Slot {
        const void* key;
        void* state;
        void (*drop)(void*);
    };
    std::vector<Slot> m_Slots;
};

#define TOVIK_ENGINE_STATE(Type)                                                                             \
    void StateDeleter::operator()(Type* state) const {                                                       \
        delete state;                                                                                        \
    }                                                                                                        \
    void MakeState(StatePtr<Type>& out) {                                                                    \
        out.reset(new Type());                                                                               \
    }

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    static Context& Current() {
        Context* current = s_Current.load(std::memory_order_acquire);
        return current ? *current : Default();
    }

    World& GetWorld() { return *m_World; }

    // The thread that made the context; the engine's main-thread-only calls assert on it.
    std::thread::id MainThread() const { return m_MainThread; }
    bool IsMainThread() const { return std::this_thread::get_id() == m_MainThread; }

    // Statics of the layers above the engine (the framework's registries and caches) reset
    // through these: each runs when a context is made (once it is current) and again when it is
    // destroyed (after its world is torn down). Registered once per process; returns an id.
    static int AddResetHook(std::function<void()> hook);
    static void RemoveResetHook(int id);

    // The state behind one facade; for the engine's own .cpp files.
    template <typename S> S& Get() {
        if constexpr (std::is_same_v<S, TimeState>) {
            return *m_Time;
        } else if constexpr (std::is_same_v<S, InputState>) {
            return *m_Input;
        } else if constexpr (std::is_same_v<S, ApplicationState>) {
            return *m_Application;
        } else if constexpr (std::is_same_v<S, LoggerState>) {
            return *m_Logger;
        } else if constexpr (std::is_same_v<S, PrefsState>) {
            return *m_Prefs;
        } else if constexpr (std::is_same_v<S, SceneManagerState>) {
            return *m_SceneManager;
        } else if constexpr (std::is_same_v<S, SettingsState>) {
            return *m_Settings;
        } else if constexpr (std::is_same_v<S, DispatcherState>) {
            return *m_Dispatcher;
        } else if constexpr (std::is_same_v<S, RandomState>) {
            return *m_Random;
        } else {
            static_assert(std::is_same_v<S, WallClockState>, "not a state the context owns");
            return *m_WallClock;
        }
    }

    // The state of a module above the core (the web client, the immediate GUI), for that module's
    // own .cpp; made on first use. Main thread only.
    template <typename S> S& Extension() {
        static const char s_Key = 0; // one address per state type
        if (void* found = m_Modules.Find(&s_Key)) {
            return *static_cast<S*>(found);
        }
        auto made = std::make_unique<S>();
        m_Modules.Add(&s_Key, made.get(), [](void* state) { delete static_cast<S*>(state); });
        return *made.release();
    }

private:
    struct DefaultTag {};
    explicit Context(DefaultTag);
    static Context& Default();
    void MakeStates();
    static void RunResetHooks();

    static inline std::atomic<Context*> s_Current{nullptr};

    bool m_IsDefault = false;
    Context* m_Previous = nullptr;
    std::thread::id m_MainThread;
    // Built in this order and dropped in reverse: everything may log, the world uses the rest.
    StatePtr<LoggerState> m_Logger;
    StatePtr<SettingsState> m_Settings;
    StatePtr<WallClockState> m_WallClock;
    StatePtr<RandomState> m_Random;
    StatePtr<ApplicationState> m_Application;
    StatePtr<TimeState> m_Time;
    StatePtr<InputState> m_Input;
    StatePtr<DispatcherState> m_Dispatcher;
    // After the world is gone: its routines abort their web requests on the way out.
    ModuleStates m_Modules;
    StatePtr<SceneManagerState> m_SceneManager;
    StatePtr<PrefsState> m_Prefs;
    std::unique_ptr<World> m_World;
};

} // namespace Engine

// Programmer error: an engine call that is main-thread only, made from another thread.
#define TOVIK_ASSERT_MAIN_THREAD(what)                                                                       \
    TOVIK_ASSERT(::Engine::Context::Current().IsMainThread(), what " runs on the main thread only")
