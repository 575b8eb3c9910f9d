#include "engine/render/Camera.h"

#include "engine/core/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace Engine {

Camera* Camera::Main() {
    for (Camera* camera : World::Get().FindObjectsOfType<Camera>()) {
        if (camera->IsEnabled() && camera->gameObject().CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

float Camera::PixelsPerUnit() const {
    const float height = 2.0f * orthographicSize;
    return height > 0 ? static_cast<float>(Application::Screen().height) / height : 0.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const ScreenInfo& s = Application::Screen();
    const Vector3 at = gameObject().transform().Position();
    const float height = 2.0f * orthographicSize;
    const float width = height * aspect;
    const float fx = s.width > 0 ? screen.x / static_cast<float>(s.width) : 0.5f;
    const float fy = s.height > 0 ? screen.y / static_cast<float>(s.height) : 0.5f;
    return Vector3(at.x + (fx - 0.5f) * width, at.y + (fy - 0.5f) * height, screen.z);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const ScreenInfo& s = Application::Screen();
    const Vector3 at = gameObject().transform().Position();
    const float height = 2.0f * orthographicSize;
    const float width = height * aspect;
    const float fx = width > 0 ? (world.x - at.x) / width + 0.5f : 0.5f;
    const float fy = height > 0 ? (world.y - at.y) / height + 0.5f : 0.5f;
    return Vector3(fx * static_cast<float>(s.width), fy * static_cast<float>(s.height), world.z);
}

} // namespace Engine
