// Destroying objects: deferred to the end of the frame or at once, their trees, what is kept
// until nothing reaches it, and the world's teardown.
#include "engine/scene/World.h"

#include "engine/core/Context.h"
#include "engine/core/Guarded.h"
#include "engine/render/Graphics.h"
#include "engine/time/TweenManager.h"

#include <algorithm>
#include <cassert>

namespace Engine {

// ---- destroying ------------------------------------------------------------------------------

void World::Destroy(Object* object) {
    TOVIK_ASSERT_MAIN_THREAD("World::Destroy");
    if (!object || object->IsDestroyed()) {
        return;
    }
    // The object stays alive until EndFrameWork. The queue holds a weak Ref, so an object queued
    // twice, or destroyed at once in the meantime, reads null there and is skipped.
    m_DestroyQueue.push_back(Ref<Object>(object));
}

void World::DestroyImmediate(Object* object) {
    TOVIK_ASSERT_MAIN_THREAD("World::DestroyImmediate");
    if (object && !object->IsDestroyed()) {
        DestroyNow(object);
    }
}

void World::DestroyNow(Object* object) {
    NoteTreeChange();
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        std::shared_ptr<GameObject> holder;
        // Leaves the tree first, with holder taking over the reference its parent or scene had, so
        // the object stays valid while the callbacks below run.
        Detach(*go, holder);
        DestroyObjectTree(*go, m_Graveyard);
        if (holder) {
            // Only the root needs a place here: its components and children are still owned
            // through it.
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
        // Switched off before the callback, so a nested destroy from inside OnDisable does not
        // call it a second time.
        SetEnableCalled(*component, false);
        Guarded([&] { component->OnDisable(); });
    }
    // A component that never woke gets no OnDestroy.
    if (component->m_AwakeCalled) {
        Guarded([&] { component->OnDestroy(); });
    }
    ReleaseSlot(*component);
    // Marked only after both callbacks, so handles to the component still resolve inside them.
    component->MarkDestroyed();
    if (GameObject* go = component->m_GameObject) {
        auto& list = go->m_Components;
        auto it = std::find_if(list.begin(), list.end(),
                               [component](const auto& p) { return p.get() == component; });
        if (it != list.end()) {
            // The graveyard takes its reference before the erase, which could otherwise free a
            // component whose own code is still on the stack.
            m_Graveyard.push_back(*it);
            list.erase(it);
        }
    }
}

void World::Detach(GameObject& object, std::shared_ptr<GameObject>& holder) {
    NoteTreeChange();
    // An object with neither parent nor scene is in no list; holder then stays empty.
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
    // A callback may already have destroyed this object while an outer walk still holds it in its
    // copy.
    if (object.IsDestroyed()) {
        return;
    }
    NoteTreeChange();
    // Switch off first, children after their parent, as a deactivation would.
    for (auto& c : std::vector<std::shared_ptr<Component>>(object.m_Components)) {
        // The walk goes over a copy because OnDisable may add or remove components; those
        // destroyed meanwhile are skipped.
        if (!c->IsDestroyed() && c->m_EnableCalled) {
            SetEnableCalled(*c, false);
            Guarded([&] { c->OnDisable(); });
        }
    }
    // For a parent P with a child C the calls run P.OnDisable, C.OnDisable, C.OnDestroy,
    // P.OnDestroy.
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

void World::ReleaseGraveyard() {
    // Releasing may run destructors that touch the graveyard; drain until stable.
    while (!m_Graveyard.empty()) {
        // Moved to a local first, so whatever a destructor adds lands in the member and not in the
        // vector being cleared; the loop then takes it up.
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
            // Keeps the root alive past the reset of its scene below.
            m_Graveyard.push_back(root);
        }
        m_PersistentScene.reset();
    }
    // Cleared after the destroy callbacks, which may have started routines or queued more work;
    // what is queued is dropped without running.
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
    // The lists index m_Switches by slot, so they are emptied before it shrinks to slot 0 alone.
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
    // Comes last, so destructors run against a world already reset.
    ReleaseGraveyard();
}

} // namespace Engine
