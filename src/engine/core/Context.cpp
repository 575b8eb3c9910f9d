/*
 * Builds and tears down the engine's state and tracks the current context in an atomic pointer,
 * each constructed context remembering the one it hid. Construction makes the states, publishes
 * the context, then runs the reset hooks. Destruction shuts the world down, runs the hooks again
 * and republishes the previous context. The hooks sit in a process-wide list outside any context.
 */
#include "engine/core/Context.h"

#include "engine/scene/World.h"

#include <mutex>
#include <vector>

namespace Engine {
namespace {

struct ResetHook {
    int id;
    std::function<void()> fn;
};

struct ResetHooks {
    std::mutex mutex;
    std::vector<ResetHook> hooks;
    int nextId = 1;
};

// Made on first use, so a static initializer in another file can register a hook whatever the
// initialization order.
ResetHooks& Hooks() {
    static ResetHooks hooks;
    return hooks;
}

} // namespace

ModuleStates::~ModuleStates() {
    for (auto it = m_Slots.rbegin(); it != m_Slots.rend(); ++it) {
        it->drop(it->state);
    }
}

void* ModuleStates::Find(const void* key) const {
    for (const Slot& slot : m_Slots) {
        if (slot.key == key) {
            return slot.state;
        }
    }
    return nullptr;
}

// Duplicates are not checked, so callers try Find first, which returns the earliest match.
void* ModuleStates::Add(const void* key, void* state, void (*drop)(void*)) {
    m_Slots.push_back({key, state, drop});
    return state;
}

Context::Context() : m_Previous(s_Current.load(std::memory_order_acquire)) {
    MakeStates();
    s_Current.store(this, std::memory_order_release);
    RunResetHooks();
}

// Neither stored in s_Current nor followed by the hooks: Current() falls back to this context when
// the pointer is null.
Context::Context(DefaultTag) : m_IsDefault(true) {
    MakeStates();
}

void Context::MakeStates() {
    m_MainThread = std::this_thread::get_id();
    MakeState(m_Logger);
    MakeState(m_Settings);
    MakeState(m_WallClock);
    MakeState(m_Random);
    MakeState(m_Application);
    MakeState(m_Time);
    MakeState(m_Input);
    MakeState(m_Dispatcher);
    MakeState(m_SceneManager);
    MakeState(m_Prefs);
    m_World = std::make_unique<World>();
}

Context::~Context() {
    if (m_IsDefault) {
        // Process exit: the layers above may already be gone, so no callbacks run now.
        return;
    }
    TOVIK_ASSERT(s_Current.load(std::memory_order_acquire) == this,
                 "contexts are destroyed in the reverse order of their construction");
    // Torn down while still current: the components' OnDestroy reach this context's facades.
    m_World->Shutdown();
    RunResetHooks();
    s_Current.store(m_Previous, std::memory_order_release);
}

Context& Context::Default() {
    static Context context{DefaultTag{}};
    return context;
}

int Context::AddResetHook(std::function<void()> hook) {
    ResetHooks& h = Hooks();
    std::lock_guard lock(h.mutex);
    h.hooks.push_back({h.nextId, std::move(hook)});
    return h.nextId++;
}

void Context::RemoveResetHook(int id) {
    ResetHooks& h = Hooks();
    std::lock_guard lock(h.mutex);
    std::erase_if(h.hooks, [id](const ResetHook& hook) { return hook.id == id; });
}

void Context::RunResetHooks() {
    std::vector<ResetHook> hooks;
    {
        // The hooks run on a copy with the lock released, so one may add or remove hooks; a hook
        // added meanwhile waits for the next run.
        std::lock_guard lock(Hooks().mutex);
        hooks = Hooks().hooks;
    }
    for (auto& hook : hooks) {
        hook.fn();
    }
}

} // namespace Engine
