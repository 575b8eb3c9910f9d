#pragma once
// The shared single-instance pool: at most one object per type. A plain record type that was
// never registered is made with its default constructor on first read and kept from then on.
// The pool owns the records set in it and watches the components; readers get a Ref<T>, which
// reads null once its component is destroyed or its record replaced. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Debug.h"
#include "framework/SharedEntry.h"

#include <functional>
#include <typeindex>
#include <unordered_map>

namespace Tovik {

class Pool {
public:
    template <typename T> static void Set(std::shared_ptr<T> t) {
        if (!t) {
            Engine::Debug::LogError("Cannot set null object to Pool");
            return;
        }
        Singles()[std::type_index(typeid(T))] = SharedEntry::Owned<T>(std::move(t));
    }

    // A scene component, owned by its object; the pool only refers to it.
    template <typename T>
    requires std::is_base_of_v<Engine::Component, T>
    static void Set(T* t) {
        if (!t) {
            Engine::Debug::LogError("Cannot set null object to Pool");
            return;
        }
        Singles()[std::type_index(typeid(T))] = SharedEntry::Watched(Engine::AnyRef(t));
    }

    // Under a run-time type (a screen registers under its concrete class). A missing object is
    // stored as an empty entry; Get of that type answers the object only when it is of that type.
    template <typename T>
    requires std::is_base_of_v<Engine::Component, T>
    static void Set(const std::type_info* type, T* obj) {
        if (!type) {
            Engine::Debug::LogError("Cannot set null object to Pool");
            return;
        }
        Singles()[std::type_index(*type)] = SharedEntry::Watched(Engine::AnyRef(obj));
    }

    // The object registered for T seen as a T: null when it is missing, gone or not a T.
    template <typename T> static Engine::Ref<T> Get() {
        auto& singles = Singles();
        auto key = std::type_index(typeid(T));
        if (auto it = singles.find(key); it != singles.end()) {
            return it->second.template GetRef<T>();
        }
        if constexpr (std::is_base_of_v<Engine::Component, T> || !std::is_default_constructible_v<T>) {
            // Scene components register themselves; one cannot be made out of nothing.
            return {};
        } else {
            auto& entry = singles[key] = SharedEntry::Owned<T>(std::make_shared<T>());
            return entry.template GetRef<T>();
        }
    }

    // A new value that the caller owns (the pool keeps none): the factory's, else a default-made T.
    template <typename T> static std::shared_ptr<T> GetCreate() {
        auto& factories = Factories();
        if (auto it = factories.find(std::type_index(typeid(T))); it != factories.end() && it->second) {
            // Registered by SetCreate<T>, so what it makes is a T.
            return std::static_pointer_cast<T>(it->second());
        }
        if constexpr (std::is_default_constructible_v<T> && !std::is_base_of_v<Engine::Component, T>) {
            return std::make_shared<T>();
        } else {
            return nullptr;
        }
    }

    template <typename T> static void SetCreate(std::function<std::shared_ptr<T>()> factory) {
        Factories()[std::type_index(typeid(T))] = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return factory ? factory() : nullptr;
        };
    }

    static void ClearAll() {
        ClearAllSingle();
        ClearAllCreate();
    }
    static void ClearAllSingle() { Singles().clear(); }
    static void ClearAllCreate() { Factories().clear(); }

private:
    static std::unordered_map<std::type_index, SharedEntry>& Singles();
    static std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>>& Factories();
};

} // namespace Tovik
