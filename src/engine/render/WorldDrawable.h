#pragma once
// A component that draws in the world (sprites, particles): while it is enabled on an active
// object, the world draws it through the main camera before the canvases, lowest sortingOrder
// first and, within one order, in the order they were switched on. Main thread only.
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace Engine {

class Camera;
class DrawList;

class WorldDrawable : public Component {
public:
    int sortingOrder = 0;

    virtual void Draw(DrawList& list, const Camera& camera) = 0;

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(WorldDrawable, (), (sortingOrder), (), ())
};

} // namespace Engine
