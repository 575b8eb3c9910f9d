#pragma once
// The world's UI: its canvases, the layout and pointer passes over them, and the press that is
// in progress. One per world. Main thread only.
#include "engine/core/Object.h"
#include "engine/core/Vector.h"

#include <vector>

namespace Engine {

class Button;
class Canvas;
class Graphic;

class UISystem {
public:
    static UISystem& Current();

    // Lays out every root canvas (nested ones go with their root), lowest sortingOrder first.
    void Layout();
    // Appends every canvas's graphics, in draw order, from the last Layout; the world's drawables
    // over the canvases go between them by sortingOrder.
    void Draw(class DrawList& list, class SpriteSystem* world = nullptr);
    // Root canvases in draw order, from the last Layout.
    const std::vector<Canvas*>& Canvases() const { return m_Order; }

    // The topmost graphic under a screen point (pixels, origin bottom left) that takes the
    // pointer: a raycast target on an active, enabled object under groups that block it. Uses the
    // last layout.
    Graphic* Raycast(Vector2 screenPoint) const;
    // The button that a press at the point goes to: the first button on the topmost graphic's
    // object or above it; null when that one cannot be clicked now (it still takes the press).
    Button* ButtonAt(Vector2 screenPoint) const;

    // The pointer steps the event system hands over; a click needs down and up on one button.
    void PointerDown(Vector2 screenPoint);
    void PointerUp(Vector2 screenPoint);
    void CancelPress();
    Button* PressedButton() const { return m_Pressed.Get(); }

    // Canvases register while enabled.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

private:
    std::vector<Canvas*> m_Canvases;
    std::vector<Canvas*> m_Order;
    Ref<Button> m_Pressed;
};

} // namespace Engine
