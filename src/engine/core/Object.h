#pragma once
// Base of everything that lives in a scene, and the weak handle that reads null once it is gone.
#include "engine/core/Assert.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The engine's instance number: unique for the run, never reused.
    int64_t GetInstanceID() const { return m_InstanceId; }
    // The number the next object will get.
    static int64_t NextInstanceID();
    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) {
        Renaming();
        m_Name = std::move(name);
        Renamed();
    }

    // True from the moment the object is destroyed; its memory may outlive that briefly.
    bool IsDestroyed() const { return !m_Life; }
    // Handles watch this token; destroying the object drops it, so every handle reads null at once.
    std::weak_ptr<void> LifeToken() const { return m_Life; }

    // Counts every destruction of the run, so holders of many raw pointers can check
    // them again only when something was destroyed.
    static uint64_t DestroyGeneration() { return s_DestroyGeneration; }

protected:
    friend class World;
    // Around a rename, for a kind whose name others keep track of.
    virtual void Renaming() {}
    virtual void Renamed() {}
    void MarkDestroyed() {
        m_Life.reset();
        ++s_DestroyGeneration;
    }

private:
    int64_t m_InstanceId;
    std::string m_Name;
    std::shared_ptr<void> m_Life;
    static inline uint64_t s_DestroyGeneration = 0;
};

// A non-owning handle. Reads null once its object is destroyed, so a cached lookup can hold
// a stale handle but never a dangling pointer. T may be an interface a component implements.
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* ptr, const Object* owner) : m_Ptr(ptr) {
        if (ptr && owner) {
            m_Life = owner->LifeToken();
        } else {
            m_Ptr = nullptr;
        }
    }
    Ref(T* ptr, std::weak_ptr<void> life) : m_Ptr(ptr), m_Life(std::move(life)) {
        if (!ptr) {
            m_Life.reset();
        }
    }
    // From an object (or a component) directly.
    template <typename U>
    requires std::is_base_of_v<Object, U> && std::is_convertible_v<U*, T*> Ref(U* obj)
        : Ref(static_cast<T*>(obj), obj) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : m_Ptr(other.RawUnchecked()), m_Life(other.Life()) {}

    T* Get() const { return m_Life.expired() ? nullptr : m_Ptr; }
    // Reaching through a null or stale handle is a programmer error: check it (or Get()) first.
    T* operator->() const {
        T* target = Get();
        TOVIK_ASSERT(target != nullptr, "a null or destroyed handle dereferenced");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <typename U> bool operator==(const Ref<U>& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset() {
        m_Ptr = nullptr;
        m_Life.reset();
    }

    // For conversions between handle types only.
    T* RawUnchecked() const { return m_Ptr; }
    const std::weak_ptr<void>& Life() const { return m_Life; }

private:
    T* m_Ptr = nullptr;
    std::weak_ptr<void> m_Life;
};

// A handle to U viewed as T through dynamic_cast; null when U is not a T.
template <typename T, typename U> Ref<T> RefCast(const Ref<U>& from) {
    U* raw = from.Get();
    if (!raw) {
        return {};
    }
    T* cast = dynamic_cast<T*>(raw);
    if (!cast) {
        return {};
    }
    Ref<T> out;
    out = Ref<T>(cast, dynamic_cast<const Object*>(raw));
    return out;
}

} // namespace Engine
