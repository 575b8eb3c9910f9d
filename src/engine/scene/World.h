#pragma once
// The running engine: the loaded scenes, the frame loop, lifecycle calls, timed routines and
// destruction. One per engine context, reached through World::Get(). Main thread only.
//
// One frame, in this order:
//   time -> platform events (input, pause/resume, quit) -> Early hooks (the web request pump),
//   then the dispatcher drain (the one point a frame where work handed back from other threads
//   runs) -> fixed steps -> Start of new components -> Update -> routines -> Tweens hooks ->
//   LateUpdate -> BeforeRender hooks -> DrawWorld hooks -> DrawCanvases hooks (both fill Draws())
//   -> the renderer draws the list -> GUI pass (OnGUI, then Gui hooks, drawn over the rest) ->
//   present -> AfterGui hooks -> end-of-frame routines -> deferred destroys and end-of-frame work.
#include "engine/audio/AudioMixer.h"
#include "engine/scene/GameObject.h"
#include "engine/input/InputEvents.h"
#include "engine/input/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/time/Routine.h"
#include "engine/time/RoutineScheduler.h"
#include "engine/scene/Scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// Where a frame hook runs; see the frame order above.
enum class FramePhase {
    Early,        // after platform events, before the dispatcher drain: the web request pump
    Tweens,       // after routines, before LateUpdate
    BeforeRender, // after LateUpdate
    DrawWorld,    // sprites and the like, into Draws()
    DrawCanvases, // UI canvases, into Draws(), over the world
    Gui,          // immediate GUI, after OnGUI, drawn straight to the renderer before present
    AfterGui,     // after present
    AfterRoutines = Tweens,
};

class Graphics;
class ObjectPools;
class Physics2D;
class SpriteSystem;
class TweenManager;
class UISystem;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    static World& Get();

    // The tweens this world advances once a frame, after the routines.
    TweenManager& Tweens() { return *m_Tweens; }
    // The canvases of this world and the press in progress on them.
    UISystem& UI() { return *m_Ui; }
    // The world's drawables (sprites, particles), drawn through the main camera.
    SpriteSystem& Sprites() { return *m_Sprites; }
    // Textures and text textures on this world's renderer.
    Graphics& Gfx() { return *m_Gfx; }
    // The world's 2D colliders and the pointer presses on them.
    Physics2D& Physics() { return *m_Physics; }
    // Templates and the pools of their copies.
    ObjectPools& Pools() { return *m_Pools; }

    // Objects. New objects go to the active scene (or under parent) and wake at once unless a
    // scene load is assembling them.
    GameObject& CreateGameObject(std::string name, GameObject* parent = nullptr);
    // Destroyed at the end of the frame; handles read null from then on.
    void Destroy(Object* object);
    // Gone now: handles read null at once, callbacks run now; memory is released once no
    // engine call is on the stack.
    void DestroyImmediate(Object* object);
    void DontDestroyOnLoad(GameObject& object);

    // Every component of a kind on active objects (or all objects) of every loaded scene,
    // persistent ones last, depth first in creation order.
    template <typename T> T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        VisitObjects(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitObjects(includeInactive, [&](const GameObject& go) {
            for (T* t : go.GetComponents<T>()) {
                out.push_back(t);
            }
            return true;
        });
        return out;
    }
    void VisitObjects(bool includeInactive, const std::function<bool(const GameObject&)>& visitor) const;
    GameObject* FindObjectByPath(std::string_view path) const;

    // Scenes.
    Scene& AddScene(std::string name, std::filesystem::path path, int buildIndex);
    Scene* ActiveScene() const;
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return m_Scenes; }
    Scene* PersistentScene() const { return m_PersistentScene.get(); }
    // Destroys every object not marked persistent and drops their scenes.
    void UnloadScenes();
    // Drops one scene and its objects (a load that failed half-way).
    void RemoveScene(Scene& scene);
    // While suspended, new objects are assembled without waking; Resume wakes them in order.
    void SuspendActivation();
    void ResumeActivation();
    // Runs at the end of the frame (or at once outside a frame).
    void RunAtEndOfFrame(std::function<void()> action);

    // Frame loop. Back ends are not owned; null means none (headless, nothing drawn).
    void SetPlatform(IPlatform* platform) { m_Platform = platform; }
    IPlatform* Platform() const { return m_Platform; }
    void SetRenderer(IRenderer* renderer) { m_Renderer = renderer; }
    IRenderer* Renderer() const { return m_Renderer; }
    // The world's sound, mixed once a frame after present.
    AudioMixer& Audio() { return m_Audio; }
    void SetClearColor(Color color) { m_ClearColor = color; }
    void Frame();
    bool InFrame() const { return m_InFrame; }
    // Queued for the next frame, after what the platform reports then.
    void PostEvent(InputEvent event);
    void PostPause(bool paused);
    void PostQuit();
    // This frame's input events, in order (empty outside a frame's run).
    const InputEventQueue& FrameEvents() const { return m_FrameEvents; }
    // What DrawWorld and DrawCanvases hooks add to; drawn once both have run.
    DrawList& Draws() { return m_Draws; }
    bool IsQuitting() const { return m_Quitting; }
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    // Routines (see RoutineScheduler).
    RoutineId StartRoutine(Component& owner, Routine routine) {
        return m_Routines.Start(owner, std::move(routine));
    }
    void StopRoutine(RoutineId id) { m_Routines.Stop(id); }
    void StopRoutines(const Component& owner) { m_Routines.StopAll(owner); }
    size_t RoutineCount() const { return m_Routines.Count(); }

    // Destroys everything and forgets all state (end of run, between tests).
    void Shutdown();

    // Bumped whenever the object tree changes shape: an object or component added or gone, an
    // object moved or switched on or off, a component enabled or disabled. What caches a walk of
    // the tree compares it to see whether the walk still holds.
    uint64_t TreeVersion() const { return m_TreeVersion; }
    void NoteTreeChange() { ++m_TreeVersion; }

    // Lifecycle plumbing used by GameObject and Component.
    void OnAttached(Component& component);
    void OnActiveChanged(GameObject& object, bool wasActiveInHierarchy);
    void OnEnabledChanged(Component& component);

private:
    struct Hook {
        int id;
        FramePhase phase;
        std::function<void()> fn;
    };

    // A component's frame switches, kept in one dense array by slot so a pass reads them without
    // touching the component. Slot 0 belongs to nothing and always reads off.
    enum Switch : uint8_t { kEnabled = 1, kStarted = 2 };

    // Components in attach order for one pass. The walk uses plain pointers refreshed from the
    // weak handles only after something was destroyed, so a pass costs about what a loop of
    // virtual calls costs and never reaches a destroyed component (its slot reads 0).
    class PassList {
    public:
        struct Entry {
            Component* component;
            uint32_t slot;
        };
        void Add(Component& component, uint32_t slot) {
            m_Refs.emplace_back(&component);
            m_Slots.push_back(slot);
            m_Fast.push_back({&component, slot});
        }
        // Calls f(entry) for each entry present when the walk began: what a pass adds waits for
        // the next one.
        template <typename F> void ForEach(F&& f) {
            const size_t count = m_Fast.size();
            for (size_t i = 0; i < count; ++i) {
                if (m_Generation != Object::DestroyGeneration()) {
                    Refresh();
                }
                f(m_Fast[i]);
            }
        }
        // Drops destroyed entries, handing their slots to `gone`, and those `drop` answers true
        // for. Never during a walk.
        template <typename P, typename G> void EraseIf(P&& drop, G&& gone) {
            if (m_Generation != Object::DestroyGeneration()) {
                Refresh();
            }
            size_t kept = 0;
            for (size_t i = 0; i < m_Fast.size(); ++i) {
                if (!m_Fast[i].component) {
                    gone(m_Slots[i]);
                } else if (!drop(*m_Fast[i].component)) {
                    m_Fast[kept] = m_Fast[i];
                    m_Slots[kept] = m_Slots[i];
                    if (kept != i) {
                        m_Refs[kept] = std::move(m_Refs[i]);
                    }
                    ++kept;
                }
            }
            m_Fast.resize(kept);
            m_Slots.resize(kept);
            m_Refs.resize(kept);
            m_HasDead = false;
        }
        // Drops destroyed entries; costs a check only when something was destroyed.
        template <typename G> void Compact(G&& gone) {
            if (m_Generation != Object::DestroyGeneration()) {
                Refresh();
            }
            if (m_HasDead) {
                EraseIf([](const Component&) { return false; }, gone);
            }
        }
        void Compact() {
            Compact([](uint32_t) {});
        }
        void Clear() {
            m_Refs.clear();
            m_Slots.clear();
            m_Fast.clear();
            m_HasDead = false;
        }
        bool Empty() const { return m_Fast.empty(); }

    private:
        // Out of line: inlined into the walk, its loop slowed every step of it (measured).
        [[gnu::cold, gnu::noinline]] void Refresh() {
            for (size_t i = 0; i < m_Refs.size(); ++i) {
                Component* live = m_Refs[i].Get();
                m_Fast[i] = {live, live ? m_Slots[i] : 0};
                m_HasDead = m_HasDead || !live;
            }
            m_Generation = Object::DestroyGeneration();
        }

        std::vector<Ref<Component>> m_Refs;
        std::vector<uint32_t> m_Slots;
        std::vector<Entry> m_Fast;
        uint64_t m_Generation = Object::DestroyGeneration();
        bool m_HasDead = false;
    };

    void Wake(GameObject& object);
    void Sleep(GameObject& object);
    void DestroyNow(Object* object);
    void DestroyObjectTree(GameObject& object, std::vector<std::shared_ptr<Object>>& graveyard);
    void Detach(GameObject& object, std::shared_ptr<GameObject>& holder);
    void RunHooks(FramePhase phase);
    void EndFrameWork();
    void ReleaseGraveyard();
    bool ApplyEvents();
    void RunFixedSteps();
    // Calls `call` on each component of the list whose switches include all of `need`, read
    // as its turn comes: a callback may switch a later one on or off.
    template <typename F> void RunPass(PassList& list, uint8_t need, F&& call);
    void SetEnableCalled(Component& component, bool called);
    void SetStartCalled(Component& component);
    void SyncSwitches(const Component& component);
    void ReleaseSlot(Component& component);

    std::vector<std::unique_ptr<Scene>> m_Scenes;
    std::unique_ptr<Scene> m_PersistentScene;
    PassList m_Behaviours; // every component
    PassList m_ToStart;    // components whose Start has not run
    PassList m_FixedUpdates;
    PassList m_Updates;
    PassList m_LateUpdates;
    PassList m_Guis;
    std::vector<uint8_t> m_Switches{0}; // by slot
    std::vector<uint32_t> m_FreeSlots;
    RoutineScheduler m_Routines;
    std::vector<Ref<Object>> m_DestroyQueue;
    std::vector<std::shared_ptr<Object>> m_Graveyard;
    std::vector<std::function<void()>> m_EndOfFrameActions;
    std::vector<GameObject*> m_SuspendedRoots;
    int m_ActivationSuspended = 0;
    bool m_InFrame = false;
    bool m_Quitting = false;
    InputEventQueue m_PostedEvents;
    InputEventQueue m_FrameEvents;
    int m_PrimaryPointer = -1; // the pointer that drives the pointer state while it is down
    DrawList m_Draws;
    Color m_ClearColor{18 / 255.0f, 18 / 255.0f, 26 / 255.0f, 1};
    double m_FixedAccumulator = 0.0;
    IPlatform* m_Platform = nullptr;
    IRenderer* m_Renderer = nullptr;
    AudioMixer m_Audio;
    std::vector<Hook> m_Hooks;
    std::unique_ptr<TweenManager> m_Tweens;
    std::unique_ptr<UISystem> m_Ui;
    std::unique_ptr<SpriteSystem> m_Sprites;
    std::unique_ptr<Graphics> m_Gfx;
    std::unique_ptr<Physics2D> m_Physics;
    std::unique_ptr<ObjectPools> m_Pools;
    int m_NextHookId = 1;
    uint64_t m_TreeVersion = 0;
};

// Shorthands in the engine's usual spelling.
inline void Destroy(Object* object) {
    World::Get().Destroy(object);
}
inline void DestroyImmediate(Object* object) {
    World::Get().DestroyImmediate(object);
}
inline void DontDestroyOnLoad(GameObject& object) {
    World::Get().DontDestroyOnLoad(object);
}
template <typename T> T* FindObjectOfType(bool includeInactive = false) {
    return World::Get().FindObjectOfType<T>(includeInactive);
}
template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return World::Get().FindObjectsOfType<T>(includeInactive);
}

} // namespace Engine
