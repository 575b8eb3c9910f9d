#pragma once
// Something the canvas draws in an element's rectangle and the pointer can hit. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"
#include "engine/render/Renderer.h"

#include <boost/describe.hpp>

namespace Engine {

class Graphics;
class RectTransform;
struct Rect;

// What the graphics of one frame's canvases draw with, looked up once for all of them.
struct GraphicDraw {
    GraphicDraw(DrawList& drawList, Graphics& graphics, float height)
        : list(drawList), gfx(graphics), screenHeight(height) {}
    DrawList& list;
    Graphics& gfx;
    float screenHeight; // draw space runs down from the top: a rectangle's top is at screenHeight - (y + height)
    // The white texture plain rectangles are tinted from, made on first use.
    TextureHandle White() const { return m_White ? m_White : FetchWhite(); }
    // The white texture if it was asked for already this frame, else none.
    TextureHandle KnownWhite() const { return m_White; }

private:
    TextureHandle FetchWhite() const;
    mutable TextureHandle m_White;
};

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
    Color DrawColor(float alpha) const {
        return Color{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    }
    // Appends the graphic in `screenRect` (screen pixels, origin bottom left); `pixelScale` is
    // screen pixels per canvas unit there.
    virtual void Draw(const GraphicDraw& to, const Rect& screenRect, float pixelScale, float alpha) = 0;

    BOOST_DESCRIBE_CLASS(Graphic, (), (color, raycastTarget), (), ())
};

} // namespace Engine
