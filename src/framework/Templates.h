/*
 * Gives starting shapes for a controller driven by lifecycle events, a pooled group with scene
 * references, a plain data record and an enum. The describe macros list members by hand, so a copy
 * must keep each list in step with its type.
 */
#pragma once
// Empty templates, copied by hand to start a new controller, group, configuration or enum.
#include "engine/scene/GameObject.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tovik {

class _EmptyController : public _BaseBehaviour,
                         public IController,
                         public IEventListener,
                         public IEventAwake,
                         public IEventStart {
public:
    void LocateController() override;
    // Reads the object's own switch only, so a switched-off parent does not make the controller
    // inactive here.
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    void BehaviourAwake() override {}
    void BehaviourStart() override {}
};

class _EmptyGroup : public _BaseBehaviour, public IGroup {
public:
    Engine::Ref<Engine::GameObject> emptyObject;
    Engine::Ref<Engine::GameObject> emptyTransform;
    void LocateGroup() override;
    BOOST_DESCRIBE_CLASS(_EmptyGroup, (), (emptyObject, emptyTransform), (), ())
};

struct _EmptyConfig {
    int configData = 0;
};
// Stands in the same namespace as the struct, as Boost.Describe requires; a field left out of the
// list is invisible to reflection.
BOOST_DESCRIBE_STRUCT(_EmptyConfig, (), (configData))

enum class _EmptyEnum { ENUM_1 = 0, ENUM_2 = 1 };
BOOST_DESCRIBE_ENUM(_EmptyEnum, ENUM_1, ENUM_2)

struct Empty {
    int emptyData = 0;
};
BOOST_DESCRIBE_STRUCT(Empty, (), (emptyData))

} // namespace Tovik
