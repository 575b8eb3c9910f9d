/*
 * Owns the scenes and drives their objects through creation, waking, sleeping and removal. While
 * activation is suspended, new objects are marked as assembling and the top of each new tree is
 * listed; the last ResumeActivation clears the marks and wakes the listed trees. Attaching a
 * component gives it a slot in m_Switches, which mirrors its enabled and started flags, and enters
 * it in the lists of the passes it takes part in. Removed trees move to m_Graveyard, which keeps
 * them in memory after their scene has let go.
 */
#include "engine/scene/World.h"

#include "engine/core/Context.h"
#include "engine/render/Graphics.h"
#include "engine/scene/ObjectPools.h"
#include "engine/input/Physics2D.h"
#include "engine/core/Guarded.h"
#include "engine/render/SpriteSystem.h"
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
    NoteTreeChange();
    auto go = std::make_shared<GameObject>(std::move(name));
    GameObject& ref = *go;
    if (parent) {
        go->m_Parent = parent;
        go->m_Scene = parent->m_Scene;
        parent->m_Children.push_back(std::move(go));
        // Made under a live object while activation waits (a clone, a fragment): it wakes with
        // the rest when activation resumes.
        if (m_ActivationSuspended > 0 && !parent->m_Assembling) {
            // Only the top of a new tree is listed. For a fragment Coin/Sprite under a live
            // Canvas, Coin goes in; Sprite does not, as its parent is assembling and Coin's wake
            // reaches it.
            m_SuspendedRoots.push_back(&ref);
        }
    } else {
        Scene* scene = ActiveScene();
        if (!scene) {
            // An object without a parent needs a scene, so one is made when none is loaded.
            scene = &AddScene("Untitled", {}, -1);
        }
        ref.m_Scene = scene;
        scene->m_Roots.push_back(std::move(go));
        if (m_ActivationSuspended > 0) {
            m_SuspendedRoots.push_back(&ref);
        }
    }
    // Also taken from the parent, so a child added to a tree that is still waiting does not wake
    // ahead of it.
    ref.m_Assembling = m_ActivationSuspended > 0 || (parent && parent->m_Assembling);
    return ref;
}

void World::DontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, not just the given object: for "UI/Popup" it is UI that becomes
    // persistent.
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
    // Ownership passes from the old scene to holder; if nothing came out, there is nothing to
    // move.
    Detach(*root, holder);
    if (!holder) {
        return;
    }
    m_PersistentScene->m_Roots.push_back(std::move(holder));
    // Each object stores its own scene pointer, so the whole tree has to be updated.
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
        // Goes by index and rereads the size, so roots appended during the walk do not invalidate
        // it.
        for (size_t i = 0; i < scene.m_Roots.size(); ++i) {
            if (!scene.m_Roots[i]->VisitDepthFirst(includeInactive, visitor)) {
                return false;
            }
        }
        return true;
    };
    for (const auto& scene : m_Scenes) {
        // A visitor that returns false ends the whole search, persistent objects included.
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
    // Emptied before anything is destroyed, so code that runs meanwhile and asks for the active
    // scene does not get one that is being torn down. The persistent scene is not in this list and
    // stays.
    old.swap(m_Scenes);
    for (auto& scene : old) {
        // Walks a copy, so changes to the scene's roots during destruction do not upset the loop.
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
    // Taken out of the list before its objects are destroyed. The scene itself dies on return, so
    // the caller's reference must not be used afterwards.
    std::unique_ptr<Scene> owned = std::move(*it);
    m_Scenes.erase(it);
    for (auto& root : std::vector<std::shared_ptr<GameObject>>(owned->m_Roots)) {
        DestroyObjectTree(*root, m_Graveyard);
        m_Graveyard.push_back(root);
    }
    owned->m_Roots.clear();
}

void World::SuspendActivation() {
    // A count, not a flag, so one load may run inside another.
    ++m_ActivationSuspended;
}

void World::ResumeActivation() {
    assert(m_ActivationSuspended > 0);
    // Only the outermost resume goes on to wake objects.
    if (--m_ActivationSuspended > 0) {
        return;
    }
    std::vector<Ref<GameObject>> roots;
    for (GameObject* go : m_SuspendedRoots) {
        roots.emplace_back(go);
    }
    // Emptied before any hook runs, so a hook that suspends activation again starts a list of its
    // own.
    m_SuspendedRoots.clear();
    std::function<void(GameObject&)> clear = [&](GameObject& go) {
        go.m_Assembling = false;
        for (auto& child : go.m_Children) {
            clear(*child);
        }
    };
    // All marks are cleared before the first Wake, because Wake skips assembling objects and one
    // tree's hooks may reach into another.
    for (auto& root : roots) {
        if (root) {
            clear(*root);
        }
    }
    for (auto& root : roots) {
        // Tested again for each root, since hooks of an earlier one may have destroyed it or
        // switched it off.
        if (root && root->activeInHierarchy()) {
            Wake(*root);
        }
    }
}

// ---- lifecycle -------------------------------------------------------------------------------

void World::OnAttached(Component& component) {
    NoteTreeChange();
    uint32_t slot;
    if (!m_FreeSlots.empty()) {
        // A freed slot is used again before the table grows.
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
        // Wakes the whole object; the called flags keep components that are already awake from
        // getting their hooks twice.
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
            // Set before the hook, so that a Wake started from within Awake does not call it
            // again.
            c->m_AwakeCalled = true;
            Guarded([&] { c->Awake(); });
        }
        if (!object.activeInHierarchy()) {
            return; // an Awake switched its own object off
        }
        // Awake may have destroyed or disabled the component, so its state is read afresh.
        if (!c->IsDestroyed() && c->m_Enabled && !c->m_EnableCalled) {
            SetEnableCalled(*c, true);
            Guarded([&] { c->OnEnable(); });
        }
        if (!object.activeInHierarchy()) {
            return;
        }
    }
    for (auto& child : std::vector<std::shared_ptr<GameObject>>(object.m_Children)) {
        // An inactive child is left alone until it is switched on itself.
        if (child->m_ActiveSelf && object.activeInHierarchy()) {
            Wake(*child);
        }
    }
}

void World::Sleep(GameObject& object) {
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        // Only components that got OnEnable get OnDisable. m_AwakeCalled stays set, so waking
        // again brings OnEnable but no second Awake.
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
    NoteTreeChange();
    // What counts is the state through the whole hierarchy: switching on a child of an inactive
    // parent leaves it inactive before and after, so no hook runs.
    bool now = object.activeInHierarchy();
    if (now && !wasActiveInHierarchy) {
        Wake(object);
    } else if (!now && wasActiveInHierarchy) {
        Sleep(object);
    }
}

void World::OnEnabledChanged(Component& component) {
    NoteTreeChange();
    GameObject* go = component.m_GameObject;
    // Before Awake there is nothing to call; Wake reads m_Enabled when the time comes.
    if (!go || !go->activeInHierarchy() || !component.m_AwakeCalled || component.IsDestroyed()) {
        return;
    }
    if (component.m_Enabled && !component.m_EnableCalled) {
        // The flag is set first, so a component that disables itself inside OnEnable still gets
        // its OnDisable.
        SetEnableCalled(component, true);
        Guarded([&] { component.OnEnable(); });
    } else if (!component.m_Enabled && component.m_EnableCalled) {
        SetEnableCalled(component, false);
        Guarded([&] { component.OnDisable(); });
    }
}

// ---- component switches ----------------------------------------------------------------------

void World::SetEnableCalled(Component& component, bool called) {
    // Flag and switch change together here; writing m_EnableCalled directly would leave the table
    // stale.
    component.m_EnableCalled = called;
    SyncSwitches(component);
}

void World::SetStartCalled(Component& component) {
    component.m_StartCalled = true;
    SyncSwitches(component);
}

void World::SyncSwitches(const Component& component) {
    // Slot 0 stands for no slot, so a component that was never attached or has been released
    // writes nothing.
    if (component.m_Slot != 0) {
        m_Switches[component.m_Slot] =
            (component.m_EnableCalled ? kEnabled : 0) | (component.m_StartCalled ? kStarted : 0);
    }
}

void World::ReleaseSlot(Component& component) {
    // The slot is reused only once the lists have dropped the component (EndFrameWork).
    if (component.m_Slot != 0) {
        // Cleared at once, so the slot reads as neither enabled nor started while the lists still
        // hold the component.
        m_Switches[component.m_Slot] = 0;
        component.m_Slot = 0;
    }
}

} // namespace Engine
