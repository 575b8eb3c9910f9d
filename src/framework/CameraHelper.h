#pragma once
// The main camera's size in world units, filled once by the event controller.
#include "engine/render/Camera.h"
#include "engine/core/Object.h"

namespace Tovik {

class CameraHelper {
public:
    static inline Engine::Ref<Engine::Camera> MainCam;
    static inline float MainCamHalfHeight = 0;
    static inline float MainCamHeight = 0;
    static inline float MainCamHalfWidth = 0;
    static inline float MainCamWidth = 0;

    // A missing camera leaves every size at 0 (a headless scene may have none).
    static void SetMainCam(Engine::Camera* camera);
    static float GetCamHeight(const Engine::Camera* camera);
    static float GetCamWidth(const Engine::Camera* camera);
};

} // namespace Tovik
