#pragma once
#include "engine/Component.h"

#include <boost/describe.hpp>

namespace Engine {

// An orthographic camera: half the view's height in world units, and width over height.
class Camera : public Component {
public:
    float orthographicSize = 5.0f;
    float aspect = 9.0f / 16.0f;

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* Main();

    BOOST_DESCRIBE_CLASS(Camera, (), (orthographicSize, aspect), (), ())
};

} // namespace Engine
