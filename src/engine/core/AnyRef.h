#pragma once
// A weak handle to a value of any type, read back as the type the reader asks for. Main thread
// only, like the objects it refers to. It never keeps its target alive: it reads null once a
// scene object is destroyed or once the last owner of a shared value lets it go.
#include "engine/core/Object.h"

#include <memory>
#include <type_traits>
#include <typeinfo>

namespace Engine {

class AnyRef {
public:
    AnyRef() = default;
    AnyRef(std::nullptr_t) {}
    // A scene object or component: reads back as any of its classes or interfaces.
    template <typename T>
    requires std::is_base_of_v<Object, T> AnyRef(T* object) {
        if (object) {
            Bind(object, object->LifeToken());
        }
    }
    // What a typed handle refers to, as long as that lives.
    template <typename T> AnyRef(const Ref<T>& ref) {
        if (T* target = ref.Get()) {
            Bind(target, ref.Life());
        }
    }
    // A shared value, watched without owning it.
    template <typename T> AnyRef(const std::shared_ptr<T>& value) {
        if (value) {
            Bind(value.get(), std::weak_ptr<void>(value));
        }
    }
    // `target`, alive as long as `life` is.
    template <typename T> static AnyRef Watch(T* target, std::weak_ptr<void> life) {
        AnyRef ref;
        if (target) {
            ref.Bind(target, std::move(life));
        }
        return ref;
    }

    // The target seen as a T: null when it is gone or is not a T. A T is the stored type itself,
    // any public base of it, and for a scene object any class or interface of the whole object.
    template <typename T> T* As() const {
        if (!m_Ptr || m_Life.expired()) {
            return nullptr;
        }
        if (*m_Type == typeid(T)) {
            return static_cast<T*>(m_Ptr);
        }
        if constexpr (std::is_polymorphic_v<T>) {
            if (m_Object) {
                return dynamic_cast<T*>(const_cast<Object*>(m_Object));
            }
        }
        // A value of another type: its pointer converts to T* only where the language's own
        // conversion does (a public, unambiguous base), which a handler for T* tests.
        try {
            m_Throw(m_Ptr);
        } catch (T* converted) {
            return converted;
        } catch (...) {
        }
        return nullptr;
    }
    template <typename T> Ref<T> RefAs() const {
        T* target = As<T>();
        return target ? Ref<T>(target, m_Life) : Ref<T>();
    }

    bool IsNull() const { return !m_Ptr || m_Life.expired(); }
    explicit operator bool() const { return !IsNull(); }
    // The same target, as long as it lives (both null counts as the same).
    bool operator==(const AnyRef& other) const { return Address() == other.Address(); }
    bool operator==(std::nullptr_t) const { return IsNull(); }

    void Reset() { *this = AnyRef(); }

private:
    template <typename T> void Bind(T* target, std::weak_ptr<void> life) {
        using Plain = std::remove_cv_t<T>;
        Plain* plain = const_cast<Plain*>(target);
        m_Life = std::move(life);
        m_Type = &typeid(Plain);
        m_Ptr = plain;
        m_Throw = [](void* p) {
            throw static_cast<Plain*>(p);
        };
        if constexpr (std::is_base_of_v<Object, Plain>) {
            m_Object = plain;
        } else if constexpr (std::is_polymorphic_v<Plain>) {
            m_Object = dynamic_cast<const Object*>(plain);
        }
        if constexpr (std::is_polymorphic_v<Plain>) {
            // The most derived object, so two handles to one object compare equal.
            m_Whole = dynamic_cast<const void*>(plain);
        } else {
            m_Whole = plain;
        }
        if (m_Object) {
            // A scene object lives as long as the engine says, whoever else holds its memory.
            m_Life = m_Object->LifeToken();
        }
    }
    const void* Address() const { return IsNull() ? nullptr : m_Whole; }

    void* m_Ptr = nullptr;                  // the target as its stored type
    const void* m_Whole = nullptr;          // the whole object, for comparisons
    const std::type_info* m_Type = nullptr; // the stored type
    const Object* m_Object = nullptr;       // set when the target is a scene object
    void (*m_Throw)(void*) = nullptr;
    std::weak_ptr<void> m_Life;
};

} // namespace Engine
