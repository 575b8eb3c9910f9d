#pragma once
// One entry of a type-keyed or name-keyed table: a weak handle to its value, and the value itself
// when the table owns it (a record). A scene component stays owned by its object and reads null
// once destroyed. Readers get raw pointers or Ref<T>, never a share of the ownership. Main thread only.
#include "engine/core/AnyRef.h"

#include <memory>

namespace Tovik {

class SharedEntry {
public:
    SharedEntry() = default;

    // The table keeps the value alive until the entry is replaced or cleared.
    template <typename T> static SharedEntry Owned(std::shared_ptr<T> value) {
        SharedEntry e;
        e.m_Ref = Engine::AnyRef(value);
        e.m_Owned = std::move(value);
        return e;
    }

    // Something owned elsewhere (a scene component), watched.
    static SharedEntry Watched(Engine::AnyRef ref) {
        SharedEntry e;
        e.m_Ref = std::move(ref);
        return e;
    }

    // The value seen as a T: null when empty, gone, or not a T.
    template <typename T> T* Get() const { return m_Ref.template As<T>(); }
    template <typename T> Engine::Ref<T> GetRef() const { return m_Ref.template RefAs<T>(); }

    bool IsEmpty() const { return m_Ref.IsNull(); }
    const Engine::AnyRef& Handle() const { return m_Ref; }

private:
    Engine::AnyRef m_Ref;
    std::shared_ptr<void> m_Owned;
};

} // namespace Tovik
