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

class Graphic;
class GameObject;

class Canvas : public Component {
public:
    int sortingOrder = 0;

    struct Node {
        RectTransform* rect = nullptr; // null for a graphic on an object without a rectangle
        Graphic* graphic = nullptr;
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };

    // Screen pixels per canvas unit: the scaler's factor, or 1 without one.
    float ScaleFactor() const;
    // Lays out every active element under the canvas and rebuilds the draw order.
    void Layout();
    // The last layout's graphics in draw order.
    const std::vector<Node>& Nodes() const { return m_Nodes; }
    // Under another canvas: drawn as part of that one, not on its own.
    bool IsNested() const;

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Canvas, (), (sortingOrder), (), ())

private:
    friend class RectTransform;
    void Walk(GameObject& go, const Affine2& parentToScreen, const Rect& parentRect, float alpha,
              bool interactable, bool blocks);

    std::vector<Node> m_Nodes;
};

} // namespace Engine
