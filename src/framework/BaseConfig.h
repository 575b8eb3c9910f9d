#pragma once
// Base of configuration assets: keyed objects made on first request, and a save in the editor.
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
        CreateIfNotExistDictionary[KeyFor<T>(customName)] = Entry{std::move(obj), &typeid(T)};
    }

    // Marks the asset changed; inside the editor the save handler writes it back.
    void SetDirtyAndSave();
    bool IsDirty() const { return m_IsDirty; }
    void SetSaveHandler(std::function<void(BaseConfig&)> handler) { m_SaveHandler = std::move(handler); }

protected:
    struct Entry {
        std::shared_ptr<void> value;
        const std::type_info* type = nullptr;
    };

    template <typename T, typename F>
    std::shared_ptr<T> SingleCreateIfNotExist(F&& createFunc, std::string_view customName) {
        std::string key = KeyFor<T>(customName);
        auto it = CreateIfNotExistDictionary.find(key);
        if (it == CreateIfNotExistDictionary.end()) {
            std::shared_ptr<T> made;
            if constexpr (std::is_convertible_v<std::invoke_result_t<F&>, std::shared_ptr<T>>) {
                made = createFunc();
            } else {
                made = std::make_shared<T>(createFunc());
            }
            it = CreateIfNotExistDictionary.emplace(key, Entry{made, &typeid(T)}).first;
        }
        if (it->second.value && *it->second.type != typeid(T)) {
            throw std::bad_cast();
        }
        return std::static_pointer_cast<T>(it->second.value);
    }
    template <typename T, typename F>
    std::shared_ptr<T> SingleCreateIfNotExist(std::string_view customName, F&& createFunc) {
        return SingleCreateIfNotExist<T>(std::forward<F>(createFunc), customName);
    }
    template <typename T> void SingleClear() {
        CreateIfNotExistDictionary.erase(boost::core::demangle(typeid(T).name()));
    }
    void SingleClear(std::string_view customName) {
        CreateIfNotExistDictionary.erase(std::string(customName));
    }

    std::unordered_map<std::string, Entry> CreateIfNotExistDictionary;

private:
    template <typename T> static std::string KeyFor(std::string_view customName) {
        return customName.empty() ? boost::core::demangle(typeid(T).name()) : std::string(customName);
    }
    bool m_IsDirty = false;
    std::function<void(BaseConfig&)> m_SaveHandler;
};

} // namespace Tovik
