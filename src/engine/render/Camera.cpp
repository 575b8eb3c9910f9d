/*
 * Maps between screen pixels and world units for an orthographic view. CurrentView works out the
 * visible rectangle afresh from the transform, the screen size and the fit settings, and both
 * conversions and PixelsPerUnit go through it, so a resized screen counts at once, even before the
 * next Update. Refit only copies the fitted result back into the public fields.
 */
#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace Engine {

Camera* Camera::Main() {
    for (Camera* camera : World::Get().FindObjectsOfType<Camera>()) {
        if (camera->IsEnabled() && camera->gameObject().CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

Camera::View Camera::CurrentView() const {
    const Vector3 at = gameObject().transform().Position();
    const ScreenInfo& s = Application::Screen();
    // Without a fit area, or while the screen has no size, the fields are used as set; this also
    // keeps the divisions below away from zero.
    if (fitArea.x <= 0 || fitArea.y <= 0 || s.width <= 0 || s.height <= 0) {
        const float height = 2.0f * orthographicSize;
        return {{at.x, at.y}, height * aspect, height};
    }
    const float screenAspect = static_cast<float>(s.width) / static_cast<float>(s.height);
    if (screenAspect < fitArea.x / fitArea.y) {
        // Taller than the area: the extra height goes where fitAlign puts it.
        const float height = fitArea.x / screenAspect;
        const float align = std::clamp(fitAlign, 0.0f, 1.0f);
        // The height exceeds the area's here, so align 0 moves the centre up and 1 moves it down.
        // A 9 by 16 area on a 1080 by 2400 screen gives height 20; with align 0 the centre rises
        // by 2, the view spans -8 to 12 around the camera, and the area fills its bottom 16 units.
        return {{at.x, at.y + (2 * align - 1) * (fitArea.y - height) / 2}, fitArea.x, height};
    }
    return {{at.x, at.y}, fitArea.y * screenAspect, fitArea.y};
}

void Camera::Refit() {
    if (fitArea.x > 0 && fitArea.y > 0) {
        const View view = CurrentView();
        orthographicSize = view.height / 2;
        aspect = view.width / view.height;
    }
}

void Camera::Awake() {
    Refit();
}

void Camera::Update() {
    Refit();
}

float Camera::PixelsPerUnit() const {
    const float height = CurrentView().height;
    return height > 0 ? static_cast<float>(Application::Screen().height) / height : 0.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const ScreenInfo& s = Application::Screen();
    const View v = CurrentView();
    const float fx = s.width > 0 ? screen.x / static_cast<float>(s.width) : 0.5f;
    const float fy = s.height > 0 ? screen.y / static_cast<float>(s.height) : 0.5f;
    return Vector3(v.centre.x + (fx - 0.5f) * v.width, v.centre.y + (fy - 0.5f) * v.height, screen.z);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const ScreenInfo& s = Application::Screen();
    const View v = CurrentView();
    const float fx = v.width > 0 ? (world.x - v.centre.x) / v.width + 0.5f : 0.5f;
    const float fy = v.height > 0 ? (world.y - v.centre.y) / v.height + 0.5f : 0.5f;
    return Vector3(fx * static_cast<float>(s.width), fy * static_cast<float>(s.height), world.z);
}

} // namespace Engine
