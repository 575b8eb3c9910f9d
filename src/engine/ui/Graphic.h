#pragma once
// Something the canvas draws in an element's rectangle and the pointer can hit. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"

#include <boost/describe.hpp>

namespace Engine {

class DrawList;
class RectTransform;
struct Rect;

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;

    // The tint a button puts on its target graphic (pressed, switched off); white when none.
    Color tint;
    // Whether a button has this as its target graphic and is held down now.
    bool pressed = false;

    RectTransform* GetRectTransform() const;
    // The colour drawn: colour times tint, its alpha times `alpha` (the canvas groups').
    Color DrawColor(float alpha) const;
    // Appends the graphic in `screenRect` (screen pixels, origin bottom left); `pixelScale` is
    // screen pixels per canvas unit there.
    virtual void Draw(DrawList& list, const Rect& screenRect, float pixelScale, float alpha) = 0;

    BOOST_DESCRIBE_CLASS(Graphic, (), (color, raycastTarget), (), ())
};

} // namespace Engine
