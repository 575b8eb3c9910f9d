#pragma once
// One entry of a type-keyed table: either a value the table keeps alive, or a scene component
// owned by its object, which reads null once destroyed.
#include "engine/Component.h"

#include <memory>
#include <typeinfo>

namespace Tovik {

class SharedEntry {
public:
    SharedEntry() = default;

    template <typename T> static SharedEntry Owned(std::shared_ptr<T> value) {
        SharedEntry e;
        e.m_Ptr = value.get();
        e.m_Type = &typeid(T);
        e.m_Owned = std::move(value);
        return e;
    }

    // Stored as `type` (a component registers under its own class).
    template <typename T>
    requires std::is_base_of_v<Engine::Component, T>
    static SharedEntry Component(T* component, const std::type_info& type = typeid(T)) {
        SharedEntry e;
        e.m_Type = &type;
        if (component) {
            // Under its run-time type the entry points at the whole object, not at the T inside it.
            e.m_Ptr =
                type == typeid(*component) ? dynamic_cast<void*>(component) : static_cast<void*>(component);
            e.m_Component = component->SharedSelf();
            e.m_Life = component->LifeToken();
            e.m_IsComponent = true;
        }
        return e;
    }

    // The entry seen as a T: null when empty, destroyed, or not stored as exactly T.
    template <typename T> std::shared_ptr<T> Get() const {
        if (!m_Ptr || !m_Type || *m_Type != typeid(T)) {
            return nullptr;
        }
        if (m_IsComponent) {
            if (m_Life.expired()) {
                return nullptr;
            }
            auto alive = m_Component.lock();
            return alive ? std::shared_ptr<T>(alive, static_cast<T*>(m_Ptr)) : nullptr;
        }
        return std::shared_ptr<T>(m_Owned, static_cast<T*>(m_Ptr));
    }

    bool IsEmpty() const { return m_Ptr == nullptr; }

private:
    void* m_Ptr = nullptr;
    const std::type_info* m_Type = nullptr;
    std::shared_ptr<void> m_Owned;
    std::weak_ptr<void> m_Component;
    std::weak_ptr<void> m_Life;
    bool m_IsComponent = false;
};

} // namespace Tovik
