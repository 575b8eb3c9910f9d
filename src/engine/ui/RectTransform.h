#pragma once
// A UI element's rectangle: anchors in its parent's rectangle, a pivot, a size and an anchored
// position, all in canvas units with y up. The canvas lays the tree out once before the pointer
// pass and once before drawing; the results below are from the last layout. The object's local
// scale scales the element and its children about the pivot. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"

#include <boost/describe.hpp>

namespace Engine {

class AspectRatioFitter;
class Canvas;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0; // bottom-left corner and size
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

// Maps one frame onto another: out = offset + scale * in, per axis.
struct Affine2 {
    Vector2 offset;
    Vector2 scale{1, 1};
    Vector2 Apply(Vector2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
    Rect Apply(const Rect& r) const;
    Vector2 Inverse(Vector2 p) const;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // The rectangle in the parent's frame (canvas units), from the last layout.
    const Rect& LocalRect() const { return m_Rect; }
    // The rectangle in screen pixels (Application::Screen(), origin bottom left).
    const Rect& ScreenRect() const { return m_ScreenRect; }
    // From this element's frame to screen pixels.
    const Affine2& ToScreen() const { return m_ToScreen; }
    Vector2 Size() const { return {m_Rect.width, m_Rect.height}; }
    // What the canvas groups above (and on) the element give it, at the last layout.
    float GroupAlpha() const { return m_Alpha; }
    bool GroupInteractable() const { return m_Interactable; }
    bool GroupBlocksRaycasts() const { return m_BlocksRaycasts; }

    // The element's canvas (the nearest one above it, or on it); null outside any canvas.
    Canvas* GetCanvas() const;
    // Lays out this element's subtree now from its parent's last layout (a canvas root: from
    // the screen), so a change made since is seen before the next frame.
    void ForceUpdateRect();

    BOOST_DESCRIBE_CLASS(RectTransform, (), (anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta), (),
                         ())

private:
    friend class Canvas;
    friend class AspectRatioFitter;
    void Place(const Affine2& parentToScreen, const Rect& parentRect);

    Rect m_Rect;
    Rect m_ScreenRect;
    Affine2 m_ToScreen;
    Affine2 m_ParentToScreen;
    Rect m_ParentRect;
    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
};

} // namespace Engine
