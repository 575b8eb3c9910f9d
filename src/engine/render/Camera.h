#pragma once
// An orthographic camera looking down the z axis from its world position. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"

#include <boost/describe.hpp>

namespace Engine {

class Camera : public Component {
public:
    // Half the view's height in world units, and its width over its height.
    float orthographicSize = 5.0f;
    float aspect = 9.0f / 16.0f;

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* Main();

    // Screen pixels (Application::Screen(), origin bottom left; z passes through) to world
    // units, and back.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // Screen pixels per world unit.
    float PixelsPerUnit() const;

    BOOST_DESCRIBE_CLASS(Camera, (), (orthographicSize, aspect), (), ())
};

} // namespace Engine
