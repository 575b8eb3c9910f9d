/*
 * Finds the main camera by searching the world's cameras, and gives null when none qualifies.
 */
#include "engine/Camera.h"

#include "engine/World.h"

namespace Engine {

Camera* Camera::Main() {
    for (Camera* camera : World::Get().FindObjectsOfType<Camera>()) {
        if (camera->IsEnabled() && camera->gameObject().CompareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

} // namespace Engine
