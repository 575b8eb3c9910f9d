/*
 * Holds the scenes, their objects and the running routines, and drives them frame by frame. Frame
 * polls the platform, delivers posted events, runs the component hooks in fixed passes, resumes
 * routines and ends with EndFrameWork, where queued destroys take place. The m_AwakeCalled,
 * m_EnableCalled and m_StartCalled flags on each component decide which hooks it is due. Hooks may
 * create, destroy or switch objects at any point, so loops walk copies or indices, and destroyed
 * objects stay in m_Graveyard until the end of the frame.
 */
#include "engine/World.h"

#include "engine/Debug.h"
#include "engine/Guarded.h"
#include "engine/MainThreadDispatcher.h"
#include "engine/Time.h"
#include "engine/WebClient.h"

#include <algorithm>
#include <cassert>

namespace Engine {

World& World::Get() {
    static World world;
    return world;
}

// ---- objects ---------------------------------------------------------------------------------

GameObject& World::CreateGameObject(std::string name, GameObject* parent) {
    auto go = std::make_shared<GameObject>(std::move(name));
    GameObject& ref = *go;
    if (parent) {
        // A child takes its parent's scene; the parent's list owns it.
        go->m_Parent = parent;
        go->m_Scene = parent->m_Scene;
        parent->m_Children.push_back(std::move(go));
    } else {
        // A root needs a scene to own it, so one named "Untitled" is made when none is loaded.
        Scene* scene = ActiveScene();
        if (!scene) {
            scene = &AddScene("Untitled", {}, -1);
        }
        ref.m_Scene = scene;
        scene->m_Roots.push_back(std::move(go));
        // Roots alone are recorded; ResumeActivation reaches their children by walking down.
        if (m_ActivationSuspended > 0) {
            m_SuspendedRoots.push_back(&ref);
        }
    }
    // While this flag is set, Wake ignores the object, so no hook runs on a half-built tree. A
    // child added under such a parent inherits the flag.
    ref.m_Assembling = m_ActivationSuspended > 0 || (parent && parent->m_Assembling);
    return ref;
}

// Queues the object, which stays intact until EndFrameWork. Null and already destroyed objects are
// ignored.
void World::Destroy(Object* object) {
    if (!object || object->IsDestroyed()) {
        return;
    }
    m_DestroyQueue.push_back(Ref<Object>(object));
}

// The hooks run before this returns, but an object found in its owner's list is kept in
// m_Graveyard, so its memory outlasts the call.
void World::DestroyImmediate(Object* object) {
    if (object && !object->IsDestroyed()) {
        DestroyNow(object);
    }
}

void World::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        std::shared_ptr<GameObject> holder;
        // Taken out of its parent or scene before the hooks run, so they no longer find it there.
        // holder keeps the tree alive meanwhile.
        Detach(*go, holder);
        DestroyObjectTree(*go, m_Graveyard);
        if (holder) {
            m_Graveyard.push_back(std::move(holder));
        }
        return;
    }
    auto* component = dynamic_cast<Component*>(object);
    if (!component) {
        object->MarkDestroyed();
        return;
    }
    StopRoutines(*component);
    if (component->m_EnableCalled) {
        // Cleared before the call, so an OnDisable that switches or destroys the component again
        // does not get a second OnDisable.
        component->m_EnableCalled = false;
        Guarded([&] { component->OnDisable(); });
    }
    // OnDestroy pairs with Awake: a component whose object was never active gets neither.
    if (component->m_AwakeCalled) {
        Guarded([&] { component->OnDestroy(); });
    }
    component->MarkDestroyed();
    if (GameObject* go = component->m_GameObject) {
        auto& list = go->m_Components;
        auto it = std::find_if(list.begin(), list.end(),
                               [component](const auto& p) { return p.get() == component; });
        if (it != list.end()) {
            // The call may come from one of this component's own methods, so the graveyard takes a
            // share before the list drops its own.
            m_Graveyard.push_back(*it);
            list.erase(it);
        }
    }
}

// Hands the owning pointer to holder before erasing it, since the list may hold the last one. The
// object's parent and scene pointers are left as they were, and holder stays empty when the object
// is in no list.
void World::Detach(GameObject& object, std::shared_ptr<GameObject>& holder) {
    auto* siblings = object.m_Parent ? &object.m_Parent->m_Children
                                     : (object.m_Scene ? &object.m_Scene->m_Roots : nullptr);
    if (!siblings) {
        return;
    }
    auto it =
        std::find_if(siblings->begin(), siblings->end(), [&](const auto& p) { return p.get() == &object; });
    if (it != siblings->end()) {
        holder = *it;
        siblings->erase(it);
    }
}

// For a parent P with child C the order is P OnDisable, C OnDisable, C OnDestroy, P OnDestroy.
// Children stay in their parent's list, so whoever holds the root keeps the whole tree in memory.
void World::DestroyObjectTree(GameObject& object, std::vector<std::shared_ptr<Object>>& graveyard) {
    if (object.IsDestroyed()) {
        return;
    }
    // Switch off first, children after their parent, as a deactivation would.
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        if (!c->IsDestroyed() && c->m_EnableCalled) {
            c->m_EnableCalled = false;
            Guarded([&] { c->OnDisable(); });
        }
    }
    for (auto& child : std::vector<std::shared_ptr<GameObject>>(object.m_Children)) {
        DestroyObjectTree(*child, graveyard);
    }
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        if (c->IsDestroyed()) {
            continue;
        }
        StopRoutines(*c);
        if (c->m_AwakeCalled) {
            Guarded([&] { c->OnDestroy(); });
        }
        c->MarkDestroyed();
    }
    object.MarkDestroyed();
}

// Ownership between scenes moves by root, so passing a child moves the entire tree it belongs to.
void World::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->m_Parent) {
        root = root->m_Parent;
    }
    if (!m_PersistentScene) {
        m_PersistentScene = std::make_unique<Scene>("DontDestroyOnLoad", std::filesystem::path(), -1);
    }
    if (root->m_Scene == m_PersistentScene.get()) {
        return;
    }
    std::shared_ptr<GameObject> holder;
    Detach(*root, holder);
    if (!holder) {
        return;
    }
    m_PersistentScene->m_Roots.push_back(std::move(holder));
    // Each object stores its own scene pointer, so the whole tree has to be updated, not just the
    // root.
    std::function<void(GameObject&)> move = [&](GameObject& go) {
        go.m_Scene = m_PersistentScene.get();
        for (auto& child : go.m_Children) {
            move(*child);
        }
    };
    move(*root);
}

// Goes through the loaded scenes in load order and the persistent scene last. A visitor that
// returns false ends the search across the scenes still to come.
void World::VisitObjects(bool includeInactive, const std::function<bool(const GameObject&)>& visitor) const {
    auto visitScene = [&](const Scene& scene) {
        for (size_t i = 0; i < scene.m_Roots.size(); ++i) {
            if (!scene.m_Roots[i]->VisitDepthFirst(includeInactive, visitor)) {
                return false;
            }
        }
        return true;
    };
    for (const auto& scene : m_Scenes) {
        if (!visitScene(*scene)) {
            return;
        }
    }
    if (m_PersistentScene) {
        visitScene(*m_PersistentScene);
    }
}

// With equal paths in several scenes, the one loaded earliest wins, and the persistent scene is
// asked last.
GameObject* World::FindObjectByPath(std::string_view path) const {
    for (const auto& scene : m_Scenes) {
        if (GameObject* go = scene->Find(path)) {
            return go;
        }
    }
    return m_PersistentScene ? m_PersistentScene->Find(path) : nullptr;
}

// ---- scenes ----------------------------------------------------------------------------------

Scene& World::AddScene(std::string name, std::filesystem::path path, int buildIndex) {
    m_Scenes.push_back(std::make_unique<Scene>(std::move(name), std::move(path), buildIndex));
    return *m_Scenes.back();
}

// The newest scene is the active one; removing it makes the one before it active again.
Scene* World::ActiveScene() const {
    return m_Scenes.empty() ? nullptr : m_Scenes.back().get();
}

// The list is emptied before the first hook runs, so an object created by an OnDestroy lands in a
// new scene and survives this unload. The old scenes live until the function returns, which keeps
// scene pointers valid in the hooks. The persistent scene is not touched.
void World::UnloadScenes() {
    std::vector<std::unique_ptr<Scene>> old;
    old.swap(m_Scenes);
    for (auto& scene : old) {
        for (auto& root : std::vector<std::shared_ptr<GameObject>>(scene->m_Roots)) {
            DestroyObjectTree(*root, m_Graveyard);
            m_Graveyard.push_back(root);
        }
        scene->m_Roots.clear();
    }
}

void World::RemoveScene(Scene& scene) {
    auto it =
        std::find_if(m_Scenes.begin(), m_Scenes.end(), [&](const auto& p) { return p.get() == &scene; });
    if (it == m_Scenes.end()) {
        return;
    }
    // Ownership is taken before the erase, so the scene outlives the hooks run below.
    std::unique_ptr<Scene> owned = std::move(*it);
    m_Scenes.erase(it);
    for (auto& root : std::vector<std::shared_ptr<GameObject>>(owned->m_Roots)) {
        DestroyObjectTree(*root, m_Graveyard);
        m_Graveyard.push_back(root);
    }
    owned->m_Roots.clear();
}

void World::SuspendActivation() {
    ++m_ActivationSuspended;
}

// Calls nest: after two suspends the first resume goes from 2 to 1 and returns, and the second
// reaches 0 and wakes the roots. Each resume needs a matching suspend.
void World::ResumeActivation() {
    assert(m_ActivationSuspended > 0);
    if (--m_ActivationSuspended > 0) {
        return;
    }
    std::vector<Ref<GameObject>> roots;
    // Held as Ref because an Awake on one root may destroy another that is still to come.
    for (GameObject* go : m_SuspendedRoots) {
        roots.emplace_back(go);
    }
    m_SuspendedRoots.clear();
    std::function<void(GameObject&)> clear = [&](GameObject& go) {
        go.m_Assembling = false;
        for (auto& child : go.m_Children) {
            clear(*child);
        }
    };
    // All flags are cleared before the first Wake. Otherwise an Awake on the first root that
    // switches on something under the second would have its Wake ignored.
    for (auto& root : roots) {
        if (root) {
            clear(*root);
        }
    }
    for (auto& root : roots) {
        if (root && root->activeInHierarchy()) {
            Wake(*root);
        }
    }
}

// Between frames there is nothing to wait for, so the action runs at once. During a frame it waits
// until the hooks have returned, which lets it replace scenes.
void World::RunAtEndOfFrame(std::function<void()> action) {
    if (!m_InFrame) {
        action();
        return;
    }
    m_EndOfFrameActions.push_back(std::move(action));
}

// ---- lifecycle -------------------------------------------------------------------------------

void World::OnAttached(Component& component) {
    // Inactive components are listed too; ForEachLive passes over them until they are enabled.
    m_Behaviours.emplace_back(&component);
    GameObject& go = component.gameObject();
    if (!go.m_Assembling && go.activeInHierarchy()) {
        // Wakes the whole object, but the flags keep its older components from getting their hooks
        // twice.
        Wake(go);
    }
}

// Awake and OnEnable run component by component, and children follow after their parent's
// components.
void World::Wake(GameObject& object) {
    if (object.m_Assembling || object.IsDestroyed()) {
        return;
    }
    // Copies: a hook may add components or children while we walk.
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        if (c->IsDestroyed()) {
            continue;
        }
        if (!c->m_AwakeCalled) {
            // Set before the call, so a nested Wake started from inside Awake does not run it
            // again.
            c->m_AwakeCalled = true;
            Guarded([&] { c->Awake(); });
        }
        if (!object.activeInHierarchy()) {
            return; // an Awake switched its own object off
        }
        // A disabled component still gets Awake; its OnEnable waits for OnEnabledChanged.
        if (!c->IsDestroyed() && c->m_Enabled && !c->m_EnableCalled) {
            c->m_EnableCalled = true;
            Guarded([&] { c->OnEnable(); });
        }
        if (!object.activeInHierarchy()) {
            return;
        }
    }
    for (auto& child : std::vector<std::shared_ptr<GameObject>>(object.m_Children)) {
        if (child->m_ActiveSelf && object.activeInHierarchy()) {
            Wake(*child);
        }
    }
}

void World::Sleep(GameObject& object) {
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        if (!c->IsDestroyed() && c->m_EnableCalled) {
            c->m_EnableCalled = false;
            Guarded([&] { c->OnDisable(); });
        }
        // Routines end even for a disabled component, because they depend on the object being
        // active.
        StopRoutines(*c);
    }
    for (auto& child : std::vector<std::shared_ptr<GameObject>>(object.m_Children)) {
        // A child switched off on its own went through Sleep back then.
        if (child->m_ActiveSelf) {
            Sleep(*child);
        }
    }
}

// The caller passes the state from before the change. Switching on a child of an inactive parent
// is false before and after, so nothing runs.
void World::OnActiveChanged(GameObject& object, bool wasActiveInHierarchy) {
    bool now = object.activeInHierarchy();
    if (now && !wasActiveInHierarchy) {
        Wake(object);
    } else if (!now && wasActiveInHierarchy) {
        Sleep(object);
    }
}

// Before Awake nothing is done here, as Wake will look at m_Enabled itself. Disabling a component
// leaves its routines running, unlike deactivating its object.
void World::OnEnabledChanged(Component& component) {
    GameObject* go = component.m_GameObject;
    if (!go || !go->activeInHierarchy() || !component.m_AwakeCalled || component.IsDestroyed()) {
        return;
    }
    if (component.m_Enabled && !component.m_EnableCalled) {
        component.m_EnableCalled = true;
        Guarded([&] { component.OnEnable(); });
    } else if (!component.m_Enabled && component.m_EnableCalled) {
        component.m_EnableCalled = false;
        Guarded([&] { component.OnDisable(); });
    }
}

// ---- frame -----------------------------------------------------------------------------------

template <typename F> void World::ForEachLive(F&& call) {
    // By index up to the count at the start: components added meanwhile wait for the next pass.
    const size_t count = m_Behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = m_Behaviours[i].Get();
        // m_EnableCalled is true between OnEnable and OnDisable, so this one test leaves out
        // sleeping and disabled components.
        if (c && c->m_EnableCalled) {
            Guarded([&] { call(*c); });
        }
    }
}

// Recorded now and delivered by the next Frame in posting order, so a pause followed by a resume
// reaches components as both events.
void World::PostPause(bool paused) {
    m_PostedPause.push_back(paused ? 1 : 0);
}
void World::PostQuit() {
    m_PostedQuit = true;
}

int World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    m_Hooks.push_back({m_NextHookId, phase, std::move(hook)});
    // Shutdown does not reset the id counter, so an id kept from before cannot remove a hook added
    // later.
    return m_NextHookId++;
}

void World::RemoveFrameHook(int id) {
    std::erase_if(m_Hooks, [id](const Hook& h) { return h.id == id; });
}

void World::RunHooks(FramePhase phase) {
    for (size_t i = 0; i < m_Hooks.size(); ++i) {
        if (m_Hooks[i].phase == phase) {
            Guarded([&] { m_Hooks[i].fn(); });
        }
    }
}

void World::Frame() {
    if (m_Quitting) {
        return;
    }
    m_InFrame = true;
    Time::BeginFrame();

    if (m_Platform) {
        m_Platform->PollEvents(*this);
    }
    // Walked by index because a handler may post another pause, which is then delivered in this
    // same loop.
    for (size_t i = 0; i < m_PostedPause.size(); ++i) {
        bool pause = m_PostedPause[i] != 0;
        ForEachLive([pause](Component& c) { c.OnApplicationPause(pause); });
    }
    m_PostedPause.clear();
    if (m_PostedQuit) {
        m_PostedQuit = false;
        ForEachLive([](Component& c) { c.OnApplicationQuit(); });
        // Later calls to Frame return at once until Shutdown clears this. The quitting frame
        // itself runs no updates and no end-of-frame work.
        m_Quitting = true;
        m_InFrame = false;
        return;
    }
    // Early phase: replies that arrived, then work handed back by other threads.
    WebClient::Pump();
    MainThreadDispatcher::ExecutePending();

    m_FixedAccumulator += Time::DeltaTime();
    const double step = Time::FixedDeltaTime();
    // Runs as many fixed steps as fit and carries the rest over: with a step of 0.25, a delta of
    // 0.625 runs two and leaves 0.125.
    while (m_FixedAccumulator >= step) {
        m_FixedAccumulator -= step;
        Time::SetInFixedStep(true);
        ForEachLive([](Component& c) {
            // The Start pass comes later in the frame, so a new component gets its first
            // FixedUpdate in a following frame.
            if (c.m_StartCalled) {
                c.FixedUpdate();
            }
        });
        Time::SetInFixedStep(false);
    }

    ForEachLive([](Component& c) {
        if (!c.m_StartCalled) {
            c.m_StartCalled = true;
            c.Start();
        }
    });
    ForEachLive([](Component& c) {
        // A component added during the Start pass is already in the list but has not started; it
        // waits for the next frame.
        if (c.m_StartCalled) {
            c.Update();
        }
    });
    // Timed routines resume between Update and LateUpdate, so LateUpdate sees what they changed.
    ResumeRoutines(false);
    RunHooks(FramePhase::AfterRoutines);
    ForEachLive([](Component& c) {
        if (c.m_StartCalled) {
            c.LateUpdate();
        }
    });
    RunHooks(FramePhase::BeforeRender);
    if (m_Platform) {
        m_Platform->Render(*this);
    }
    ForEachLive([](Component& c) {
        if (c.m_StartCalled) {
            c.OnGUI();
        }
    });
    RunHooks(FramePhase::AfterGui);
    // EndOfFrame routines run before the queued destroys, so they can still use objects destroyed
    // during this frame.
    ResumeRoutines(true);
    EndFrameWork();
    m_InFrame = false;
}

void World::EndFrameWork() {
    // Deferred destroys, then work that waited for the frame's end (scene loads).
    for (size_t i = 0; i < m_DestroyQueue.size(); ++i) {
        // An OnDestroy may queue further objects; the index loop reaches them in the same pass.
        if (Object* o = m_DestroyQueue[i].Get()) {
            DestroyNow(o);
        }
    }
    m_DestroyQueue.clear();
    // m_InFrame is still true here, so an action that calls RunAtEndOfFrame queues more work. The
    // loop repeats until none is left.
    while (!m_EndOfFrameActions.empty()) {
        auto actions = std::move(m_EndOfFrameActions);
        m_EndOfFrameActions.clear();
        for (auto& action : actions) {
            Guarded(action);
        }
    }
    // Pruned here because no ForEachLive pass is walking the list by index.
    std::erase_if(m_Behaviours, [](const Ref<Component>& r) { return r == nullptr; });
    ReleaseGraveyard();
}

void World::ReleaseGraveyard() {
    // Releasing may run destructors that touch the graveyard; drain until stable.
    while (!m_Graveyard.empty()) {
        // Moved out first, so a destructor that adds to the graveyard writes to an empty list and
        // not to the one being cleared.
        auto dead = std::move(m_Graveyard);
        m_Graveyard.clear();
        dead.clear();
    }
}

// ---- routines --------------------------------------------------------------------------------

RoutineId World::StartRoutine(Component& owner, Routine routine) {
    // From here on the world owns the coroutine frame, so each path below either stores the handle
    // or destroys it.
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    if (owner.IsDestroyed() || !owner.m_GameObject || !owner.m_GameObject->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (owner.m_GameObject ? owner.m_GameObject->GetName() : std::string("?")) +
                        "' is inactive!");
        handle.destroy();
        return {};
    }
    int64_t id = m_NextRoutineId++;
    m_Routines.push_back({id, handle, Ref<Component>(&owner)});
    // The stack names the routines now executing. StopRoutine just marks those, since destroying a
    // running coroutine is undefined behaviour.
    m_RunningStack.push_back(id);
    handle.resume();
    m_RunningStack.pop_back();
    // Looked up again by id, because the routine may have started others and made the vector
    // reallocate.
    auto it = std::find_if(m_Routines.begin(), m_Routines.end(),
                           [id](const RunningRoutine& r) { return r.id == id; });
    if (it != m_Routines.end() && (handle.done() || it->stopped)) {
        // Marked, not erased: a routine pass may be walking the list by index.
        handle.destroy();
        it->handle = {};
        it->stopped = true;
        // A routine that finishes or is stopped before its first wait yields the empty id, as
        // nothing is left to stop.
        return {};
    }
    return {id};
}

// An unknown or already stopped id does nothing. The entry stays in the list, marked, until
// ResumeRoutines sweeps it.
void World::StopRoutine(RoutineId id) {
    for (auto& r : m_Routines) {
        if (r.id == id.value && !r.stopped) {
            r.stopped = true;
            // A routine on the stack is destroyed once it suspends.
            if (std::find(m_RunningStack.begin(), m_RunningStack.end(), r.id) == m_RunningStack.end()) {
                r.handle.destroy();
                r.handle = {};
            }
        }
    }
}

void World::StopRoutines(const Component& owner) {
    for (auto& r : m_Routines) {
        if (!r.stopped && r.owner.RawUnchecked() == &owner) {
            StopRoutine({r.id});
        }
    }
}

size_t World::RoutineCount() const {
    return static_cast<size_t>(std::count_if(m_Routines.begin(), m_Routines.end(),
                                             [](const RunningRoutine& r) { return !r.stopped; }));
}

// Called twice a frame: with false for timed and conditional waits, with true for EndOfFrame
// waits. Routines started during a pass lie beyond count and are left for a later one.
void World::ResumeRoutines(bool endOfFrame) {
    const int64_t frame = Time::FrameCount();
    const size_t count = m_Routines.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_Routines[i].stopped) {
            continue;
        }
        Component* owner = m_Routines[i].owner.Get();
        // Just the object's state is checked, so a routine goes on while its component is
        // disabled.
        if (!owner || !owner->m_GameObject || !owner->m_GameObject->activeInHierarchy()) {
            StopRoutine({m_Routines[i].id});
            continue;
        }
        // Copied out, because a wait condition may start a routine and move the entries.
        Routine::Handle handle = m_Routines[i].handle;
        const RoutineWait& wait = handle.promise().wait;
        bool ready = false;
        if (endOfFrame) {
            // No frame test here: a routine that awaits EndOfFrame during Update resumes at the
            // end of that same frame.
            ready = wait.kind == WaitKind::EndOfFrame;
        } else if (wait.frame < frame) {
            switch (wait.kind) {
            case WaitKind::ScaledSeconds:
                ready = Time::GameTime() >= wait.until;
                break;
            case WaitKind::RealSeconds:
                ready = Time::RealtimeSinceStartup() >= wait.until;
                break;
            case WaitKind::NextFrame:
                ready = true;
                break;
            case WaitKind::Until:
                if (wait.predicate) {
                    // The condition may stop this very routine; its frame must outlive the call.
                    m_RunningStack.push_back(m_Routines[i].id);
                    ready = wait.predicate();
                    m_RunningStack.pop_back();
                } else {
                    ready = true;
                }
                break;
            case WaitKind::None:
                ready = true;
                break;
            case WaitKind::EndOfFrame:
                break;
            }
        }
        if (m_Routines[i].stopped) {
            // Stopped by its own wait condition: destroyed now that nothing runs it.
            if (m_Routines[i].handle) {
                m_Routines[i].handle.destroy();
                m_Routines[i].handle = {};
            }
            continue;
        }
        if (!ready) {
            continue;
        }
        const int64_t id = m_Routines[i].id;
        m_RunningStack.push_back(id);
        handle.resume();
        m_RunningStack.pop_back();
        // The vector may have grown while the routine ran; find the entry again by index.
        RunningRoutine& entry = m_Routines[i];
        // Finished or stopped while it ran; now that it is suspended its frame can be destroyed.
        if (handle.done() || entry.stopped) {
            handle.destroy();
            entry.handle = {};
            entry.stopped = true;
        }
    }
    // Entries are removed after the walk, so indices stay valid while routines run.
    std::erase_if(m_Routines, [](const RunningRoutine& r) { return r.stopped; });
}

// ---- teardown --------------------------------------------------------------------------------

void World::Shutdown() {
    // Scenes go first, so their hooks run while the routine, platform and queue state still
    // exists.
    UnloadScenes();
    if (m_PersistentScene) {
        for (auto& root : std::vector<std::shared_ptr<GameObject>>(m_PersistentScene->m_Roots)) {
            DestroyObjectTree(*root, m_Graveyard);
            m_Graveyard.push_back(root);
        }
        m_PersistentScene.reset();
    }
    for (auto& r : m_Routines) {
        // Stopped routines already had their handle cleared, so no frame is destroyed twice.
        if (r.handle) {
            r.handle.destroy();
        }
    }
    m_Routines.clear();
    m_DestroyQueue.clear();
    m_EndOfFrameActions.clear();
    m_SuspendedRoots.clear();
    m_ActivationSuspended = 0;
    m_Behaviours.clear();
    m_PostedPause.clear();
    m_PostedQuit = false;
    m_Quitting = false;
    m_FixedAccumulator = 0.0;
    // The platform and the frame hooks are dropped too and have to be set again before the next
    // run.
    m_Platform = nullptr;
    m_Hooks.clear();
    m_InFrame = false;
    // Released last, so destructors meet a world that is already reset.
    ReleaseGraveyard();
}

} // namespace Engine
