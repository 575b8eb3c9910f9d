/*
 * Implements the nodes of the scene tree: activity, lookup by name, components and moves between
 * parents. A parent holds its children by shared pointer, while the links back to the parent and
 * owner are raw, so both sides have to change together. World is told of a change after the
 * object's own state is updated.
 */
#include "engine/scene/GameObject.h"

#include "engine/core/Context.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace Engine {

GameObject::GameObject(std::string name) {
    SetName(std::move(name));
    m_Transform.m_Owner = this;
}

GameObject::~GameObject() {
    // A component kept alive past its object (a shared pointer held somewhere) must not reach
    // the freed object through its back pointer.
    for (auto& component : m_Components) {
        component->m_GameObject = nullptr;
    }
    // A child held elsewhere becomes parentless, so walks up the tree end there.
    for (auto& child : m_Children) {
        child->m_Parent = nullptr;
    }
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* go = this; go; go = go->m_Parent) {
        if (!go->m_ActiveSelf) {
            return false;
        }
    }
    return !IsDestroyed();
}

void GameObject::SetActive(bool active) {
    TOVIK_ASSERT_MAIN_THREAD("GameObject::SetActive");
    if (m_ActiveSelf == active || IsDestroyed()) {
        return;
    }
    // Read before the flag changes, as World gets the old effective state. Under an inactive
    // parent it is false before and after.
    bool was = activeInHierarchy();
    m_ActiveSelf = active;
    World::Get().OnActiveChanged(*this, was);
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (const auto& child : m_Children) {
        if (!child->IsDestroyed() && child->GetName() == name) {
            return child.get();
        }
    }
    return nullptr;
}

GameObject* GameObject::FindPath(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        // "a/b" looks up "a", then "b"; without a slash the rest is one name. An empty path gives
        // this object itself.
        size_t slash = path.find('/');
        current = current->FindChild(path.substr(0, slash));
        if (!current) {
            return nullptr;
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
    std::string path = GetName();
    for (const GameObject* go = m_Parent; go; go = go->m_Parent) {
        path = go->GetName() + "/" + path;
    }
    return path;
}

void GameObject::Attach(std::shared_ptr<Component> component) {
    component->m_GameObject = this;
    m_Components.push_back(component);
    World::Get().OnAttached(*component);
}

bool GameObject::VisitDepthFirst(bool includeInactive,
                                 const std::function<bool(const GameObject&)>& visitor) const {
    // A skipped subtree returns true so that its siblings are still visited; false means the
    // visitor ended the whole walk.
    if (IsDestroyed() || (!includeInactive && !m_ActiveSelf)) {
        return true;
    }
    if (!visitor(*this)) {
        return false;
    }
    for (size_t i = 0; i < m_Children.size(); ++i) {
        if (!m_Children[i]->VisitDepthFirst(includeInactive, visitor)) {
            return false;
        }
    }
    return true;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == m_Parent) {
        return;
    }
    // A loop in the tree would make the walks up m_Parent endless.
    for (const GameObject* up = parent; up; up = up->m_Parent) {
        TOVIK_ASSERT(up != this, "SetParent: the new parent is this object or one of its descendants");
    }
    std::shared_ptr<GameObject> self;
    // An object without a parent is listed in its scene's roots, so it needs a scene here.
    auto& siblings = m_Parent ? m_Parent->m_Children : m_Scene->m_Roots;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (it == siblings.end()) {
        return;
    }
    bool was = activeInHierarchy();
    // Holds a reference across the erase, which could otherwise drop the last one and destroy this
    // object mid-call.
    self = *it;
    siblings.erase(it);
    m_Parent = parent;
    if (parent) {
        // The whole subtree moves to the parent's scene, or its scene pointers outlive an unload.
        std::function<void(GameObject&)> move = [&](GameObject& go) {
            go.m_Scene = parent->m_Scene;
            for (auto& child : go.m_Children) {
                move(*child);
            }
        };
        move(*this);
        parent->m_Children.push_back(self);
    } else {
        m_Scene->m_Roots.push_back(self);
    }
    World::Get().NoteTreeChange();
    // Moving an active object under an inactive parent turns true into false and is reported; a
    // move that keeps the effective state is not.
    if (was != activeInHierarchy()) {
        World::Get().OnActiveChanged(*this, was);
    }
}

bool GameObject::IsPersistent() const {
    // The null check keeps an object without a scene from matching a null persistent scene.
    return m_Scene && m_Scene == World::Get().PersistentScene();
}

} // namespace Engine
