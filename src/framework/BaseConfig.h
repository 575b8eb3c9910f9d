#pragma once
// Base of configuration assets: keyed objects made on first request (owned by the asset, handed
// out as Ref<T>), and a save in the editor. Main thread only.
#include "framework/SharedEntry.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include <boost/core/demangle.hpp>

namespace Tovik {

class BaseConfig {
public:
    virtual ~BaseConfig() = default;

    template <typename T>
    void SetSingleCreateIfNotExist(std::shared_ptr<T> obj, std::string_view customName) {
        CreateIfNotExistDictionary[KeyFor<T>(customName)] = SharedEntry::Owned(std::move(obj));
    }

    // Marks the asset changed; inside the editor the save handler writes it back.
    void SetDirtyAndSave();
    bool IsDirty() const { return m_IsDirty; }
    void SetSaveHandler(std::function<void(BaseConfig&)> handler) { m_SaveHandler = std::move(handler); }

protected:
    // An entry that is not a T (its own type or a base of it) throws std::bad_cast.
    template <typename T, typename F>
    Engine::Ref<T> SingleCreateIfNotExist(F&& createFunc, std::string_view customName) {
        std::string key = KeyFor<T>(customName);
        auto it = CreateIfNotExistDictionary.find(key);
        if (it == CreateIfNotExistDictionary.end()) {
            std::shared_ptr<T> made;
            if constexpr (std::is_convertible_v<std::invoke_result_t<F&>, std::shared_ptr<T>>) {
                made = createFunc();
            } else {
                made = std::make_shared<T>(createFunc());
            }
            it = CreateIfNotExistDictionary.emplace(key, SharedEntry::Owned(std::move(made))).first;
        }
        if (it->second.IsEmpty()) {
            return {};
        }
        Engine::Ref<T> ref = it->second.GetRef<T>();
        if (!ref) {
            throw std::bad_cast();
        }
        return ref;
    }
    template <typename T, typename F>
    Engine::Ref<T> SingleCreateIfNotExist(std::string_view customName, F&& createFunc) {
        return SingleCreateIfNotExist<T>(std::forward<F>(createFunc), customName);
    }
    template <typename T> void SingleClear() {
        CreateIfNotExistDictionary.erase(boost::core::demangle(typeid(T).name()));
    }
    void SingleClear(std::string_view customName) {
        CreateIfNotExistDictionary.erase(std::string(customName));
    }

    std::unordered_map<std::string, SharedEntry> CreateIfNotExistDictionary;

private:
    template <typename T> static std::string KeyFor(std::string_view customName) {
        return customName.empty() ? boost::core::demangle(typeid(T).name()) : std::string(customName);
    }
    bool m_IsDirty = false;
    std::function<void(BaseConfig&)> m_SaveHandler;
};

} // namespace Tovik
