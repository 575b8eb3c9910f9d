#pragma once
// A component that draws in the world (sprites, particles): while it is enabled on an active
// object, the world draws it through the main camera before the canvases, lowest sortingOrder
// first and, within one order, in the order they were switched on. One marked overCanvases is
// drawn among the canvases instead, as if it were a canvas of its sortingOrder: over those of a
// lower or equal order, under higher ones (an effect over a screen's shade, under a popup).
// Main thread only.
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace Engine {

class Camera;
class DrawList;

class WorldDrawable : public Component {
public:
    int sortingOrder = 0;
    bool overCanvases = false;

    virtual void Draw(DrawList& list, const Camera& camera) = 0;

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(WorldDrawable, (), (sortingOrder, overCanvases), (), ())
};

} // namespace Engine
