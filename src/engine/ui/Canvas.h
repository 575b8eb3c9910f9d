#pragma once
// The root of a UI tree: lays out the rectangles under it from the screen size and its scaler,
// and keeps the elements in draw order (children over their parents, later siblings over
// earlier ones) with the opacity and pointer flags their canvas groups give them. Canvases draw
// in sortingOrder, lowest first. Main thread only.
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

#include <boost/describe.hpp>
#include <vector>

namespace Engine {

class AspectRatioFitter;
class Button;
class CanvasGroup;
class Graphic;
class GameObject;
class Transform;

class Canvas : public Component {
public:
    int sortingOrder = 0;

    struct Node {
        RectTransform* rect = nullptr; // null for a graphic on an object without a rectangle
        Graphic* graphic = nullptr;
        Rect screenRect;     // the rectangle's, at the layout
        float pixelScale = 1; // screen pixels per canvas unit there
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };

    // Screen pixels per canvas unit: the scaler's factor, or 1 without one.
    float ScaleFactor() const;
    // Lays out every active element under the canvas and rebuilds the draw order.
    void Layout();
    // The last layout's graphics in draw order (kept from one layout to the next while the tree
    // keeps its shape).
    const std::vector<Node>& Nodes() const { return m_Nodes; }
    // Under another canvas: drawn as part of that one, not on its own.
    bool IsNested() const;

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Canvas, (), (sortingOrder), (), ())

private:
    // What an element's rectangle is placed from, besides its parent's: compared bit for bit, so
    // an element whose inputs and parent are as at the last layout keeps its rectangle.
    struct Inputs {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
    };
    // An active element under the canvas, in draw order (a parent before its children), with what
    // the layout uses of its components. Kept between frames while the tree keeps its shape.
    struct Element {
        // What every layout reads of every element first, together.
        RectTransform* rect = nullptr;
        const Transform* transform = nullptr; // the object's, for its scale
        Inputs placedWith;                    // at its last placing
        int32_t parent = -1;                  // in m_Elements; -1 for the canvas root
        bool quiet = false; // a rectangle under a parent, with no group, fitter or button: its
                            // inputs alone can change what it hands on
        Graphic* graphic = nullptr;
        int32_t node = -1; // its graphic's, in m_Nodes
        uint32_t groupsBegin = 0, groupsEnd = 0; // its enabled canvas groups, in m_Groups
        AspectRatioFitter* fitter = nullptr;
        Button* button = nullptr;
    };
    // What an element hands its children, from the last layout.
    struct Placed : RectTransform::Placement {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
        bool moved = true;      // placed again at this layout: its children must be too
        bool regrouped = true;  // its groups' values changed at this layout
    };
    void Flatten(GameObject& go, int32_t parent);
    static Inputs InputsOf(const RectTransform& rect, const Transform& transform);
    static bool SameInputs(const RectTransform& rect, const Transform& transform, const Inputs& was);

    std::vector<Node> m_Nodes;
    std::vector<Element> m_Elements;
    std::vector<CanvasGroup*> m_Groups;
    std::vector<Placed> m_Placed;
    Placed m_Top;                          // the screen, at the last layout
    uint64_t m_FlattenedAt = ~uint64_t{0}; // the world's tree version m_Elements was built at
    bool m_Fresh = true;                   // no layout since the walk was built: place everything
};

} // namespace Engine
