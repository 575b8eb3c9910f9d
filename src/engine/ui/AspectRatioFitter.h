#pragma once
// Keeps an element's rectangle at an aspect ratio (width over height), sizing it from its own
// width or height, or fitting it inside or around its parent. Applied at every layout; the
// rectangle can also be recomputed at once. Main thread only.
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace Engine {

class RectTransform;
struct Rect;

class AspectRatioFitter : public Component {
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };
    BOOST_DESCRIBE_NESTED_ENUM(AspectMode, None, WidthControlsHeight, HeightControlsWidth, FitInParent,
                               EnvelopeParent)

    AspectMode aspectMode = AspectMode::None;
    float aspectRatio = 1.0f;

    // Recomputes the rectangle now, from the parent's last layout.
    void UpdateRect();

    BOOST_DESCRIBE_CLASS(AspectRatioFitter, (), (aspectMode, aspectRatio), (), ())

private:
    friend class Canvas;
    // Sets the element's anchors and size for a parent rectangle of `parent`.
    void Apply(RectTransform& rect, const Rect& parent) const;
};

} // namespace Engine
