#pragma once
// The payload of every event: a sender and five arguments, each an untyped reference that may
// be null. A reference never keeps its target alive and reads null once the target is gone.
#include "engine/Object.h"

#include <memory>
#include <typeinfo>

namespace Tovik {

class EventArg {
public:
    EventArg() = default;
    EventArg(std::nullptr_t) {}
    // A scene object or component: cast back with As<T>() to any of its classes or interfaces.
    template <typename T>
    requires std::is_base_of_v<Engine::Object, T> EventArg(T* object) {
        if (object) {
            m_Object = object;
            m_Life = object->LifeToken();
        }
    }
    // Any other shared value: cast back with As<T>() to exactly its type.
    template <typename T> EventArg(const std::shared_ptr<T>& value) {
        if (value) {
            m_Ptr = value.get();
            m_Type = &typeid(T);
            m_Life = value;
        }
    }

    template <typename T> T* As() const {
        if (m_Life.expired()) {
            return nullptr;
        }
        if (m_Object) {
            if constexpr (std::is_polymorphic_v<T>) {
                return dynamic_cast<T*>(const_cast<Engine::Object*>(m_Object));
            } else {
                return nullptr;
            }
        }
        return *m_Type == typeid(T) ? static_cast<T*>(const_cast<void*>(m_Ptr)) : nullptr;
    }
    bool IsNull() const { return m_Life.expired(); }

private:
    const Engine::Object* m_Object = nullptr;
    const void* m_Ptr = nullptr;
    const std::type_info* m_Type = nullptr;
    std::weak_ptr<void> m_Life;
};

struct EventParam {
    EventArg sender;
    EventArg p0;
    EventArg p1;
    EventArg p2;
    EventArg p3;
    EventArg p4;

    EventParam() = default;
    explicit EventParam(EventArg sender_) : sender(std::move(sender_)) {}
    EventParam(EventArg sender_, EventArg p0_) : sender(std::move(sender_)), p0(std::move(p0_)) {}
    EventParam(EventArg sender_, EventArg p0_, EventArg p1_)
        : sender(std::move(sender_)), p0(std::move(p0_)), p1(std::move(p1_)) {}
    EventParam(EventArg sender_, EventArg p0_, EventArg p1_, EventArg p2_)
        : sender(std::move(sender_)), p0(std::move(p0_)), p1(std::move(p1_)), p2(std::move(p2_)) {}
    EventParam(EventArg sender_, EventArg p0_, EventArg p1_, EventArg p2_, EventArg p3_)
        : sender(std::move(sender_)), p0(std::move(p0_)), p1(std::move(p1_)), p2(std::move(p2_)),
          p3(std::move(p3_)) {}
    EventParam(EventArg sender_, EventArg p0_, EventArg p1_, EventArg p2_, EventArg p3_, EventArg p4_)
        : sender(std::move(sender_)), p0(std::move(p0_)), p1(std::move(p1_)), p2(std::move(p2_)),
          p3(std::move(p3_)), p4(std::move(p4_)) {}
};

} // namespace Tovik
