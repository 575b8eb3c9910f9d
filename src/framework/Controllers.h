#pragma once
// The controller registry: one controller per class, registered under its own class. It watches
// the controllers (their objects own them) and hands out Ref<T>. Main thread only.
#include "engine/core/Debug.h"
#include "framework/SharedEntry.h"

#include <typeindex>
#include <unordered_map>

namespace Tovik {

class Controllers {
public:
    template <typename T> static void Add(T* controller) {
        if (!controller) {
            Engine::Debug::LogError("add null controller");
        }
        Table()[std::type_index(typeid(T))] = SharedEntry::Watched(Engine::AnyRef(controller));
    }

    // Null when never registered, registered as null, or destroyed since.
    template <typename T> static Engine::Ref<T> Get() {
        auto& table = Table();
        auto it = table.find(std::type_index(typeid(T)));
        return it == table.end() ? Engine::Ref<T>() : it->second.template GetRef<T>();
    }

    static void Clear() { Table().clear(); }

private:
    static std::unordered_map<std::type_index, SharedEntry>& Table();
};

} // namespace Tovik
