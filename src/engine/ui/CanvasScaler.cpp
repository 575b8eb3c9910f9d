#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float CanvasScaler::ComputeScaleFactor(float width, float height) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        return scaleFactor > 0 ? scaleFactor : 1.0f;
    }
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || width <= 0 || height <= 0) {
        return 1.0f;
    }
    if (screenMatchMode == ScreenMatchMode::Expand) {
        return std::min(width / referenceResolution.x, height / referenceResolution.y);
    }
    // Blended in log space, so matching half-way between a wide and a tall screen stays symmetric.
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(width / referenceResolution.x);
    const float logHeight = std::log2(height / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

} // namespace Engine
