#pragma once
// Components with cached lookups: each search runs once per key until its cache is cleared.
// A lookup that found nothing is cached as nothing; a cached component destroyed later reads null.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/World.h"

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
        CreateIfNotExistDictionary[KeyFor<T>(customName)] = KeyedObject::Of(std::move(obj));
    }

    // Full, namespace-qualified name of T, the default key of the keyed objects.
    template <typename T> static std::string FullName() { return boost::core::demangle(typeid(T).name()); }

    // Empties the scene-wide find cache (the test host does, between worlds).
    static void ClearFindCache() { FindDictionary().clear(); }

protected:
    struct CachedRef {
        void* ptr = nullptr;
        std::weak_ptr<void> life;
        template <typename T> static CachedRef Of(T* found, const Engine::Object* owner) {
            CachedRef r;
            if (found && owner) {
                r.ptr = found;
                r.life = owner->LifeToken();
            }
            return r;
        }
        template <typename T> Engine::Ref<T> As() const { return Engine::Ref<T>(static_cast<T*>(ptr), life); }
    };

    struct KeyedObject {
        std::shared_ptr<void> value;
        const std::type_info* type = nullptr;
        template <typename T> static KeyedObject Of(std::shared_ptr<T> v) {
            return KeyedObject{std::move(v), &typeid(T)};
        }
        template <typename T> std::shared_ptr<T> As() const {
            if (!value) {
                return nullptr;
            }
            if (*type != typeid(T)) {
                throw std::bad_cast();
            }
            return std::static_pointer_cast<T>(value);
        }
    };

    template <typename T> static Engine::Ref<T> SingleFind() {
        auto& cache = FindDictionary();
        auto key = std::type_index(typeid(T));
        auto it = cache.find(key);
        if (it == cache.end()) {
            T* found = Engine::World::Get().FindObjectOfType<T>();
            it = cache.emplace(key, CachedRef::Of(found, OwnerOf(found))).first;
        }
        return it->second.template As<T>();
    }

    template <typename T> Engine::Ref<T> SingleGet() {
        auto key = std::type_index(typeid(T));
        auto it = GetDictionary.find(key);
        if (it == GetDictionary.end()) {
            T* found = gameObject().GetComponent<T>();
            it = GetDictionary.emplace(key, CachedRef::Of(found, OwnerOf(found))).first;
        }
        return it->second.template As<T>();
    }

    // The flag of the first call decides for later calls: the key is T alone.
    template <typename T> Engine::Ref<T> SingleGetChild(bool includeInactive) {
        auto key = std::type_index(typeid(T));
        auto it = GetChildDictionary.find(key);
        if (it == GetChildDictionary.end()) {
            T* found = gameObject().GetComponentInChildren<T>(includeInactive);
            it = GetChildDictionary.emplace(key, CachedRef::Of(found, OwnerOf(found))).first;
        }
        return it->second.template As<T>();
    }

    // createFunc returns a T or a std::shared_ptr<T>; it runs once per key.
    template <typename T, typename F>
    std::shared_ptr<T> SingleCreateIfNotExist(F&& createFunc, std::string_view customName) {
        std::string key = KeyFor<T>(customName);
        auto it = CreateIfNotExistDictionary.find(key);
        if (it == CreateIfNotExistDictionary.end()) {
            it = CreateIfNotExistDictionary.emplace(key, KeyedObject::Of<T>(Make<T>(createFunc))).first;
        }
        return it->second.template As<T>();
    }
    template <typename T, typename F>
    std::shared_ptr<T> SingleCreateIfNotExist(std::string_view customName, F&& createFunc) {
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
    std::unordered_map<std::string, KeyedObject> CreateIfNotExistDictionary;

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
    template <typename T> static const Engine::Object* OwnerOf(T* found) {
        if constexpr (std::is_base_of_v<Engine::Object, T>) {
            return found;
        } else {
            return dynamic_cast<const Engine::Object*>(found);
        }
    }
};

} // namespace Tovik
