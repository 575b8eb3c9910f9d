#pragma once
// A UI element's rectangle: anchors in its parent's rectangle, a pivot, a size and an anchored
// position, all in canvas units with y up. The canvas lays the tree out once before the pointer
// pass and once before drawing; the results below are from the last layout. The object's local
// scale scales the element and its children about the pivot. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"

#include <algorithm>
#include <boost/describe.hpp>
#include <cmath>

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
    Rect Apply(const Rect& r) const {
        const Vector2 a = Apply(r.Min());
        const Vector2 b = Apply(r.Max());
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }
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
    // The rectangle and its frame, from the parent's, into `out` and kept here. Inline, so the
    // canvas hands the results on to the children without reading back what it has just written.
    struct Placement {
        Affine2 toScreen;
        Rect rect;
        Rect screenRect;
    };
    void Place(const Affine2 parentToScreen, const Rect parentRect, Vector2 scale, Placement& out) {
        m_ParentToScreen = parentToScreen;
        m_ParentRect = parentRect;
        const Vector2 lo(parentRect.x + anchorMin.x * parentRect.width, parentRect.y + anchorMin.y * parentRect.height);
        const Vector2 hi(parentRect.x + anchorMax.x * parentRect.width, parentRect.y + anchorMax.y * parentRect.height);
        const Vector2 size((hi.x - lo.x) + sizeDelta.x, (hi.y - lo.y) + sizeDelta.y);
        // The anchored position moves the pivot from its place between the anchors.
        const Vector2 pivotAt(lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
                              lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y);
        out.rect = {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
        // The local scale acts about the pivot, on the element and everything under it.
        const Vector2 offset(pivotAt.x - scale.x * pivotAt.x, pivotAt.y - scale.y * pivotAt.y);
        out.toScreen.scale = {parentToScreen.scale.x * scale.x, parentToScreen.scale.y * scale.y};
        out.toScreen.offset = parentToScreen.Apply(offset);
        out.screenRect = out.toScreen.Apply(out.rect);
        m_Rect = out.rect;
        m_ToScreen = out.toScreen;
        m_ScreenRect = out.screenRect;
    }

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
