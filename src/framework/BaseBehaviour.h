#pragma once
// Components with cached lookups: each search runs once per key until its cache is cleared.
// A lookup that found nothing is cached as nothing; a cached component destroyed later reads null.
// Lookups hand out Ref<T>; the keyed objects are owned by their component. Main thread only.
#include "engine/core/AnyRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "framework/SharedEntry.h"

#include <boost/core/demangle.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace Tovik {

class BaseBehaviour : public Engine::Component {
public:
    template <typename T>
    void SetSingleCreateIfNotExist(std::shared_ptr<T> obj, std::string_view customName) {
        CreateIfNotExistDictionary[KeyFor<T>(customName)] = SharedEntry::Owned(std::move(obj));
    }

    // Full, namespace-qualified name of T, the default key of the keyed objects.
    template <typename T> static std::string FullName() { return boost::core::demangle(typeid(T).name()); }

    // Empties the scene-wide find cache (the test host does, between worlds).
    static void ClearFindCache() { FindDictionary().clear(); }

protected:
    // A cached search result: what was found, or nothing, watched until it is destroyed.
    using CachedRef = Engine::AnyRef;

    template <typename T> static CachedRef Found(T* found) {
        if constexpr (std::is_base_of_v<Engine::Object, T>) {
            return CachedRef(found);
        } else {
            // An interface of a component: watched through the component's life.
            const Engine::Object* owner = found ? dynamic_cast<const Engine::Object*>(found) : nullptr;
            return owner ? CachedRef::Watch(found, owner->LifeToken()) : CachedRef();
        }
    }

    // A keyed object seen as a T (its own type or a base of it); one of another type is a cast error.
    template <typename T> static Engine::Ref<T> KeyedAs(const SharedEntry& entry) {
        if (entry.IsEmpty()) {
            return {};
        }
        Engine::Ref<T> ref = entry.GetRef<T>();
        if (!ref) {
            throw std::bad_cast();
        }
        return ref;
    }

    template <typename T> static Engine::Ref<T> SingleFind() {
        auto& cache = FindDictionary();
        auto key = std::type_index(typeid(T));
        auto it = cache.find(key);
        if (it == cache.end()) {
            it = cache.emplace(key, Found(Engine::World::Get().FindObjectOfType<T>())).first;
        }
        return it->second.template RefAs<T>();
    }

    template <typename T> Engine::Ref<T> SingleGet() {
        auto key = std::type_index(typeid(T));
        auto it = GetDictionary.find(key);
        if (it == GetDictionary.end()) {
            it = GetDictionary.emplace(key, Found(gameObject().GetComponent<T>())).first;
        }
        return it->second.template RefAs<T>();
    }

    // The flag of the first call decides for later calls: the key is T alone.
    template <typename T> Engine::Ref<T> SingleGetChild(bool includeInactive) {
        auto key = std::type_index(typeid(T));
        auto it = GetChildDictionary.find(key);
        if (it == GetChildDictionary.end()) {
            it = GetChildDictionary
                     .emplace(key, Found(gameObject().GetComponentInChildren<T>(includeInactive)))
                     .first;
        }
        return it->second.template RefAs<T>();
    }

    // createFunc returns a T or a std::shared_ptr<T>; it runs once per key. The component keeps
    // the object; an entry that is not a T throws std::bad_cast.
    template <typename T, typename F>
    Engine::Ref<T> SingleCreateIfNotExist(F&& createFunc, std::string_view customName) {
        std::string key = KeyFor<T>(customName);
        auto it = CreateIfNotExistDictionary.find(key);
        if (it == CreateIfNotExistDictionary.end()) {
            it = CreateIfNotExistDictionary.emplace(key, SharedEntry::Owned<T>(Make<T>(createFunc))).first;
        }
        return KeyedAs<T>(it->second);
    }
    template <typename T, typename F>
    Engine::Ref<T> SingleCreateIfNotExist(std::string_view customName, F&& createFunc) {
        return SingleCreateIfNotExist<T>(std::forward<F>(createFunc), customName);
    }

    template <typename T> void SingleClear() {
        CreateIfNotExistDictionary.erase(FullName<T>());
        FindDictionary().erase(std::type_index(typeid(T)));
    }
    void SingleClear(std::string_view customName) {
        CreateIfNotExistDictionary.erase(std::string(customName));
    }
    void SingleClearCreateIfNotExist() { CreateIfNotExistDictionary.clear(); }
    static void SingleClearFind() { FindDictionary().clear(); }

    std::unordered_map<std::type_index, CachedRef> GetDictionary;
    std::unordered_map<std::type_index, CachedRef> GetChildDictionary;
    std::unordered_map<std::string, SharedEntry> CreateIfNotExistDictionary;

    static std::unordered_map<std::type_index, CachedRef>& FindDictionary();

private:
    template <typename T> static std::string KeyFor(std::string_view customName) {
        return customName.empty() ? FullName<T>() : std::string(customName);
    }
    template <typename T, typename F> static std::shared_ptr<T> Make(F& createFunc) {
        using R = std::invoke_result_t<F&>;
        if constexpr (std::is_convertible_v<R, std::shared_ptr<T>>) {
            return createFunc();
        } else {
            return std::make_shared<T>(createFunc());
        }
    }
};

} // namespace Tovik
