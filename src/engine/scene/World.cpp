#include "engine/scene/World.h"

#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/replay/Replay.h"
#include "engine/render/Graphics.h"
#include "engine/scene/ObjectPools.h"
#include "engine/input/Physics2D.h"
#include "engine/core/Guarded.h"
#include "engine/input/Input.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/render/SpriteSystem.h"
#include "engine/time/Time.h"
#include "engine/time/TweenManager.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cassert>

namespace Engine {

World::World()
    : m_Tweens(std::make_unique<TweenManager>()), m_Ui(std::make_unique<UISystem>()),
      m_Sprites(std::make_unique<SpriteSystem>()), m_Gfx(std::make_unique<Graphics>()),
      m_Physics(std::make_unique<Physics2D>()), m_Pools(std::make_unique<ObjectPools>()) {}

World::~World() = default;

World& World::Get() {
    return Context::Current().GetWorld();
}

// ---- objects ---------------------------------------------------------------------------------

GameObject& World::CreateGameObject(std::string name, GameObject* parent) {
    TOVIK_ASSERT_MAIN_THREAD("World::CreateGameObject");
    auto go = std::make_shared<GameObject>(std::move(name));
    GameObject& ref = *go;
    if (parent) {
        go->m_Parent = parent;
        go->m_Scene = parent->m_Scene;
        parent->m_Children.push_back(std::move(go));
        // Made under a live object while activation waits (a clone, a fragment): it wakes with
        // the rest when activation resumes.
        if (m_ActivationSuspended > 0 && !parent->m_Assembling) {
            m_SuspendedRoots.push_back(&ref);
        }
    } else {
        Scene* scene = ActiveScene();
        if (!scene) {
            scene = &AddScene("Untitled", {}, -1);
        }
        ref.m_Scene = scene;
        scene->m_Roots.push_back(std::move(go));
        if (m_ActivationSuspended > 0) {
            m_SuspendedRoots.push_back(&ref);
        }
    }
    ref.m_Assembling = m_ActivationSuspended > 0 || (parent && parent->m_Assembling);
    return ref;
}

void World::Destroy(Object* object) {
    TOVIK_ASSERT_MAIN_THREAD("World::Destroy");
    if (!object || object->IsDestroyed()) {
        return;
    }
    m_DestroyQueue.push_back(Ref<Object>(object));
}

void World::DestroyImmediate(Object* object) {
    TOVIK_ASSERT_MAIN_THREAD("World::DestroyImmediate");
    if (object && !object->IsDestroyed()) {
        DestroyNow(object);
    }
}

void World::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        std::shared_ptr<GameObject> holder;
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
        SetEnableCalled(*component, false);
        Guarded([&] { component->OnDisable(); });
    }
    if (component->m_AwakeCalled) {
        Guarded([&] { component->OnDestroy(); });
    }
    ReleaseSlot(*component);
    component->MarkDestroyed();
    if (GameObject* go = component->m_GameObject) {
        auto& list = go->m_Components;
        auto it = std::find_if(list.begin(), list.end(),
                               [component](const auto& p) { return p.get() == component; });
        if (it != list.end()) {
            m_Graveyard.push_back(*it);
            list.erase(it);
        }
    }
}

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

void World::DestroyObjectTree(GameObject& object, std::vector<std::shared_ptr<Object>>& graveyard) {
    if (object.IsDestroyed()) {
        return;
    }
    // Switch off first, children after their parent, as a deactivation would.
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        if (!c->IsDestroyed() && c->m_EnableCalled) {
            SetEnableCalled(*c, false);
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
        ReleaseSlot(*c);
        c->MarkDestroyed();
    }
    object.MarkDestroyed();
}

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
    std::function<void(GameObject&)> move = [&](GameObject& go) {
        go.m_Scene = m_PersistentScene.get();
        for (auto& child : go.m_Children) {
            move(*child);
        }
    };
    move(*root);
}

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

Scene* World::ActiveScene() const {
    return m_Scenes.empty() ? nullptr : m_Scenes.back().get();
}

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

void World::ResumeActivation() {
    assert(m_ActivationSuspended > 0);
    if (--m_ActivationSuspended > 0) {
        return;
    }
    std::vector<Ref<GameObject>> roots;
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

void World::RunAtEndOfFrame(std::function<void()> action) {
    if (!m_InFrame) {
        action();
        return;
    }
    m_EndOfFrameActions.push_back(std::move(action));
}

// ---- lifecycle -------------------------------------------------------------------------------

void World::OnAttached(Component& component) {
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_Switches.size());
        m_Switches.push_back(0);
    }
    component.m_Slot = slot;
    SyncSwitches(component);
    // Each pass walks only the components whose class overrides its hook.
    m_Behaviours.Add(component, slot);
    m_ToStart.Add(component, slot);
    const FrameHooks& hooks = component.m_FrameHooks;
    for (auto [wanted, list] :
         {std::pair{hooks.fixedUpdate, &m_FixedUpdates}, std::pair{hooks.update, &m_Updates},
          std::pair{hooks.lateUpdate, &m_LateUpdates}, std::pair{hooks.onGui, &m_Guis}}) {
        if (wanted) {
            list->Add(component, slot);
        }
    }
    GameObject& go = component.gameObject();
    if (!go.m_Assembling && go.activeInHierarchy()) {
        Wake(go);
    }
}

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
            c->m_AwakeCalled = true;
            Guarded([&] { c->Awake(); });
        }
        if (!object.activeInHierarchy()) {
            return; // an Awake switched its own object off
        }
        if (!c->IsDestroyed() && c->m_Enabled && !c->m_EnableCalled) {
            SetEnableCalled(*c, true);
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
            SetEnableCalled(*c, false);
            Guarded([&] { c->OnDisable(); });
        }
        StopRoutines(*c);
    }
    for (auto& child : std::vector<std::shared_ptr<GameObject>>(object.m_Children)) {
        if (child->m_ActiveSelf) {
            Sleep(*child);
        }
    }
}

void World::OnActiveChanged(GameObject& object, bool wasActiveInHierarchy) {
    bool now = object.activeInHierarchy();
    if (now && !wasActiveInHierarchy) {
        Wake(object);
    } else if (!now && wasActiveInHierarchy) {
        Sleep(object);
    }
}

void World::OnEnabledChanged(Component& component) {
    GameObject* go = component.m_GameObject;
    if (!go || !go->activeInHierarchy() || !component.m_AwakeCalled || component.IsDestroyed()) {
        return;
    }
    if (component.m_Enabled && !component.m_EnableCalled) {
        SetEnableCalled(component, true);
        Guarded([&] { component.OnEnable(); });
    } else if (!component.m_Enabled && component.m_EnableCalled) {
        SetEnableCalled(component, false);
        Guarded([&] { component.OnDisable(); });
    }
}

// ---- frame -----------------------------------------------------------------------------------

void World::SetEnableCalled(Component& component, bool called) {
    component.m_EnableCalled = called;
    SyncSwitches(component);
}

void World::SetStartCalled(Component& component) {
    component.m_StartCalled = true;
    SyncSwitches(component);
}

void World::SyncSwitches(const Component& component) {
    if (component.m_Slot != 0) {
        m_Switches[component.m_Slot] =
            (component.m_EnableCalled ? kEnabled : 0) | (component.m_StartCalled ? kStarted : 0);
    }
}

void World::ReleaseSlot(Component& component) {
    // The slot is reused only once the lists have dropped the component (EndFrameWork).
    if (component.m_Slot != 0) {
        m_Switches[component.m_Slot] = 0;
        component.m_Slot = 0;
    }
}

template <typename F> void World::RunPass(PassList& list, uint8_t need, F&& call) {
    list.ForEach([&](const PassList::Entry& e) {
        if ((m_Switches[e.slot] & need) == need) {
            Guarded([&] { call(*e.component); });
        }
    });
}

void World::PostEvent(InputEvent event) {
    m_PostedEvents.push_back(std::move(event));
}
void World::PostPause(bool paused) {
    PostEvent(InputEvent::Of(paused ? InputEventType::Pause : InputEventType::Resume));
}
void World::PostQuit() {
    PostEvent(InputEvent::Of(InputEventType::Quit));
}

int World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    m_Hooks.push_back({m_NextHookId, phase, std::move(hook)});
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

bool World::ApplyEvents() {
    // The primary pointer is the one pressed while no other was: it alone drives the pointer
    // state. With multi-touch off, the frame does not see the other touches at all.
    const bool multiTouch = Input::MultiTouchEnabled();
    bool quit = false;
    size_t kept = 0;
    for (size_t i = 0; i < m_FrameEvents.size(); ++i) {
        const InputEvent& e = m_FrameEvents[i];
        bool drop = false;
        switch (e.type) {
        case InputEventType::PointerDown:
        case InputEventType::PointerUp:
        case InputEventType::PointerMove: {
            if (e.type == InputEventType::PointerDown && m_PrimaryPointer < 0) {
                m_PrimaryPointer = e.pointerId;
            }
            // A pointer moving with none pressed (a mouse hovering) is the primary one too.
            if (m_PrimaryPointer >= 0 && e.pointerId != m_PrimaryPointer) {
                drop = !multiTouch;
                break;
            }
            Input::SetMousePosition(e.position);
            if (e.type != InputEventType::PointerMove) {
                Input::SetMouseButton(e.button, e.type == InputEventType::PointerDown);
            }
            if (e.type == InputEventType::PointerUp) {
                m_PrimaryPointer = -1;
            }
            break;
        }
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            Input::SetKey(e.key, e.type == InputEventType::KeyDown);
            break;
        case InputEventType::Text:
            break;
        case InputEventType::Pause:
        case InputEventType::Resume: {
            const bool pause = e.type == InputEventType::Pause;
            RunPass(m_Behaviours, kEnabled, [pause](Component& c) { c.OnApplicationPause(pause); });
            break;
        }
        case InputEventType::Quit:
            quit = true;
            break;
        }
        if (!drop) {
            if (kept != i) {
                m_FrameEvents[kept] = std::move(m_FrameEvents[i]);
            }
            ++kept;
        }
    }
    m_FrameEvents.resize(kept);
    return quit;
}

void World::RunFixedSteps() {
    m_FixedAccumulator += Time::DeltaTime();
    const double step = Time::FixedDeltaTime();
    // A hitch runs at most the maximum frame time's worth of steps; the rest is dropped, never owed.
    m_FixedAccumulator = std::min<double>(m_FixedAccumulator, Time::MaximumDeltaTime());
    while (m_FixedAccumulator >= step) {
        m_FixedAccumulator -= step;
        Time::SetInFixedStep(true);
        RunPass(m_FixedUpdates, kEnabled | kStarted, [](Component& c) { c.FixedUpdate(); });
        Time::SetInFixedStep(false);
    }
}

void World::Frame() {
    TOVIK_ASSERT_MAIN_THREAD("World::Frame");
    if (m_Quitting) {
        return;
    }
    m_InFrame = true;
    Time::BeginFrame();

    // Events posted since the last frame come first, then what the platform reports now.
    m_FrameEvents.swap(m_PostedEvents);
    m_PostedEvents.clear();
    if (m_Platform) {
        m_Platform->PollEvents(m_FrameEvents);
    }
    Replay::Events(m_FrameEvents);
    if (ApplyEvents()) {
        RunPass(m_Behaviours, kEnabled, [](Component& c) { c.OnApplicationQuit(); });
        // The quit callbacks saved: fold the settings log into the file while the process lives.
        PlayerPrefs::Checkpoint();
        m_Quitting = true;
        m_FrameEvents.clear();
        m_InFrame = false;
        return;
    }
    RunHooks(FramePhase::Early);
    MainThreadDispatcher::ExecutePending();

    RunFixedSteps();
    if (!m_ToStart.Empty()) {
        bool startedAny = false;
        RunPass(m_ToStart, kEnabled, [&](Component& c) {
            if (!c.m_StartCalled) {
                SetStartCalled(c);
                startedAny = true;
                c.Start();
            }
        });
        if (startedAny) {
            m_ToStart.EraseIf([](const Component& c) { return c.m_StartCalled; }, [](uint32_t) {});
        }
    }
    // Presses in the world reach their colliders before the frame's Update sees the pointer.
    m_Physics->DispatchPointer();
    RunPass(m_Updates, kEnabled | kStarted, [](Component& c) { c.Update(); });
    m_Routines.RunPass(WaitPhase::AfterUpdate);
    m_Tweens->Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
    RunHooks(FramePhase::Tweens);
    RunPass(m_LateUpdates, kEnabled | kStarted, [](Component& c) { c.LateUpdate(); });
    RunHooks(FramePhase::BeforeRender);
    m_Ui->Layout();

    m_Draws.Clear();
    // Nothing to draw into without a renderer: the passes are skipped, the layout above is not.
    if (m_Renderer) {
        m_Sprites->Draw(m_Draws);
    }
    RunHooks(FramePhase::DrawWorld);
    if (m_Renderer) {
        m_Ui->Draw(m_Draws);
    }
    RunHooks(FramePhase::DrawCanvases);
    if (m_Renderer) {
        m_Renderer->BeginFrame(m_ClearColor);
        m_Renderer->Draw(m_Draws);
    }
    RunPass(m_Guis, kEnabled | kStarted, [](Component& c) { c.OnGUI(); });
    RunHooks(FramePhase::Gui);
    if (m_Renderer) {
        m_Renderer->Present();
    }
    RunHooks(FramePhase::AfterGui);
    m_Gfx->EndFrame();

    m_Routines.RunPass(WaitPhase::EndOfFrame);
    EndFrameWork();
    m_FrameEvents.clear();
    m_InFrame = false;
}

void World::EndFrameWork() {
    // Deferred destroys, then work that waited for the frame's end (scene loads).
    for (size_t i = 0; i < m_DestroyQueue.size(); ++i) {
        if (Object* o = m_DestroyQueue[i].Get()) {
            DestroyNow(o);
        }
    }
    m_DestroyQueue.clear();
    while (!m_EndOfFrameActions.empty()) {
        auto actions = std::move(m_EndOfFrameActions);
        m_EndOfFrameActions.clear();
        for (auto& action : actions) {
            Guarded(action);
        }
    }
    // Every list drops the same dead entries here, so a freed slot is referred to by none.
    for (PassList* list : {&m_ToStart, &m_FixedUpdates, &m_Updates, &m_LateUpdates, &m_Guis}) {
        list->Compact();
    }
    m_Behaviours.Compact([this](uint32_t slot) {
        m_Switches[slot] = 0;
        m_FreeSlots.push_back(slot);
    });
    ReleaseGraveyard();
}

void World::ReleaseGraveyard() {
    // Releasing may run destructors that touch the graveyard; drain until stable.
    while (!m_Graveyard.empty()) {
        auto dead = std::move(m_Graveyard);
        m_Graveyard.clear();
        dead.clear();
    }
}

// ---- teardown --------------------------------------------------------------------------------

void World::Shutdown() {
    m_Tweens->Clear();
    m_Gfx->Clear();
    UnloadScenes();
    if (m_PersistentScene) {
        for (auto& root : std::vector<std::shared_ptr<GameObject>>(m_PersistentScene->m_Roots)) {
            DestroyObjectTree(*root, m_Graveyard);
            m_Graveyard.push_back(root);
        }
        m_PersistentScene.reset();
    }
    m_Routines.Clear();
    m_DestroyQueue.clear();
    m_EndOfFrameActions.clear();
    m_SuspendedRoots.clear();
    m_ActivationSuspended = 0;
    // What outlives the world's objects (held elsewhere) keeps no slot to write to.
    m_Behaviours.ForEach([](const PassList::Entry& e) {
        if (e.component) {
            e.component->m_Slot = 0;
        }
    });
    for (PassList* list : {&m_Behaviours, &m_ToStart, &m_FixedUpdates, &m_Updates, &m_LateUpdates, &m_Guis}) {
        list->Clear();
    }
    m_Switches.assign(1, 0);
    m_FreeSlots.clear();
    m_PostedEvents.clear();
    m_FrameEvents.clear();
    m_PrimaryPointer = -1;
    m_Draws.Clear();
    m_Quitting = false;
    m_FixedAccumulator = 0.0;
    m_Platform = nullptr;
    m_Renderer = nullptr;
    m_Hooks.clear();
    m_InFrame = false;
    ReleaseGraveyard();
}

} // namespace Engine
