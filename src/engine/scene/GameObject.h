#pragma once
// A scene object: owns its components and its children.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/Transform.h"
#include "engine/core/Vector.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Scene;

class GameObject : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& GetTag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }

    // The object's own switch, whatever its parents say.
    bool activeSelf() const { return m_ActiveSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    Scene* GetScene() const { return m_Scene; }
    GameObject* GetParent() const { return m_Parent; }
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return m_Children; }
    size_t ChildCount() const { return m_Children.size(); }
    GameObject* GetChild(size_t index) const { return m_Children.at(index).get(); }
    GameObject* FindChild(std::string_view name) const;
    // Slash-separated names below this object.
    GameObject* FindPath(std::string_view path) const;
    // Names from the scene root down to this object, slash-separated.
    std::string Path() const;

    Transform& transform() { return m_Transform; }
    const Transform& transform() const { return m_Transform; }

    template <typename T, typename... Args> T& AddComponent(Args&&... args) {
        auto component = Component::Make<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    void Attach(std::shared_ptr<Component> component);

    const std::vector<std::shared_ptr<Component>>& Components() const { return m_Components; }

    template <typename T> T* GetComponent() const {
        for (const auto& c : m_Components) {
            if (c->IsDestroyed()) {
                continue;
            }
            if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }

    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_Components) {
            if (!c->IsDestroyed()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    out.push_back(t);
                }
            }
        }
        return out;
    }

    // This object first, then its descendants depth first in child order.
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitDepthFirst(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }

    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitDepthFirst(includeInactive, [&](const GameObject& go) {
            for (T* t : go.GetComponents<T>()) {
                out.push_back(t);
            }
            return true;
        });
        return out;
    }

    // Visits this object and its descendants depth first; the visitor returns false to stop.
    // Inactive objects (and everything under them) are skipped unless includeInactive.
    bool VisitDepthFirst(bool includeInactive, const std::function<bool(const GameObject&)>& visitor) const;

    // Moves this object (and its subtree) under `parent`, or to its scene's roots when null. A
    // parent that is this object or one of its descendants is a programmer error (asserts).
    void SetParent(GameObject* parent);
    bool IsPersistent() const;

protected:
    void Renaming() override;
    void Renamed() override;

private:
    friend class World;
    friend class Scene;
    std::string m_Tag = "Untagged";
    bool m_ActiveSelf = true;
    bool m_Assembling = false; // built by a scene load that has not woken it yet
    Scene* m_Scene = nullptr;
    GameObject* m_Parent = nullptr;
    std::vector<std::shared_ptr<GameObject>> m_Children;
    std::vector<std::shared_ptr<Component>> m_Components;
    Transform m_Transform;
};

template <typename T> T* Component::GetComponent() const {
    return m_GameObject ? m_GameObject->GetComponent<T>() : nullptr;
}

template <typename T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_GameObject ? m_GameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}

} // namespace Engine
