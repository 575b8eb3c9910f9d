#pragma once
// The payload of every event: a sender and five arguments, each an untyped reference that may
// be null. A reference never keeps its target alive and reads null once the target is gone.
#include "engine/core/AnyRef.h"

namespace Tovik {

// A scene object or component reads back as any of its classes or interfaces; any other shared
// value (or what a Ref<T> refers to) as its own type or a public base of it.
using EventArg = Engine::AnyRef;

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
