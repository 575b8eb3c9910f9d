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
    // A world area (width, height, centred on the camera) kept whole in view on any screen: the
    // view takes the screen's shape and grows along its longer side, and orthographicSize and
    // aspect follow. Zero: the two are used as set.
    Vector2 fitArea{0, 0};
    // Where the area sits in a view taller than it: 0 at the bottom, 0.5 centred, 1 at the top.
    float fitAlign = 0.5f;

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* Main();

    // Screen pixels (Application::Screen(), origin bottom left; z passes through) to world
    // units, and back.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // Screen pixels per world unit.
    float PixelsPerUnit() const;

    void Awake() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(Camera, (), (orthographicSize, aspect, fitArea, fitAlign), (), ())

private:
    struct View {
        Vector2 centre;
        float width, height;
    };
    View CurrentView() const;
    // Brings orthographicSize and aspect in line with the fitted view, for those who read them.
    void Refit();
};

} // namespace Engine
