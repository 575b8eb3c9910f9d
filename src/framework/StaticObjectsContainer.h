#pragma once
// Holds the cross-scene controllers under one persistent object.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <boost/describe.hpp>

namespace Tovik {

class StaticObjectsContainer : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> staticControllersParent;
    BOOST_DESCRIBE_CLASS(StaticObjectsContainer, (), (staticControllersParent), (), ())
};

} // namespace Tovik
