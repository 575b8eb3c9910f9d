#pragma once
// How many screen pixels one canvas unit takes: constant, or scaled so the reference resolution
// fits the screen, matching its width (0), its height (1) or a blend; or expanded: the whole
// reference fits on any screen and the canvas grows along the screen's longer side, so a layout
// made for the reference stays inside every screen. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"

#include <boost/describe.hpp>

namespace Engine {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    BOOST_DESCRIBE_NESTED_ENUM(ScaleMode, ConstantPixelSize, ScaleWithScreenSize)

    enum class ScreenMatchMode { MatchWidthOrHeight, Expand };
    BOOST_DESCRIBE_NESTED_ENUM(ScreenMatchMode, MatchWidthOrHeight, Expand)

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float scaleFactor = 1.0f; // ConstantPixelSize
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.0f;

    // For a screen of width x height pixels.
    float ComputeScaleFactor(float width, float height) const;

    BOOST_DESCRIBE_CLASS(CanvasScaler, (),
                         (uiScaleMode, screenMatchMode, scaleFactor, referenceResolution, matchWidthOrHeight), (), ())
};

} // namespace Engine
