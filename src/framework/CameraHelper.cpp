/*
 * Derives view sizes from a camera's orthographic half height and aspect; the stored ones are a
 * snapshot, stale after a zoom until SetMainCam runs again.
 */
#include "framework/CameraHelper.h"

namespace Tovik {

void CameraHelper::SetMainCam(Engine::Camera* camera) {
    MainCam = Engine::Ref<Engine::Camera>(camera);
    MainCamHalfHeight = camera ? camera->orthographicSize : 0.0f;
    MainCamHeight = MainCamHalfHeight * 2.0f;
    // Size 5 at aspect 1.6 gives half width 8, width 16.
    MainCamHalfWidth = camera ? camera->orthographicSize * camera->aspect : 0.0f;
    MainCamWidth = MainCamHalfWidth * 2.0f;
}

float CameraHelper::GetCamHeight(const Engine::Camera* camera) {
    return camera ? camera->orthographicSize * 2.0f : 0.0f;
}

float CameraHelper::GetCamWidth(const Engine::Camera* camera) {
    return camera ? camera->orthographicSize * camera->aspect * 2.0f : 0.0f;
}

} // namespace Tovik
