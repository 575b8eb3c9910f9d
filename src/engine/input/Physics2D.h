#pragma once
// The world's 2D colliders: the point query, and the pointer pass that sends a press in the world
// to the collider under it and the drag and release that follow to that same collider. One per
// world. Main thread only.
#include "engine/core/Object.h"
#include "engine/core/Vector.h"

#include <vector>

namespace Engine {

class Collider2D;

class Physics2D {
public:
    static Physics2D& Current();

    // The collider containing the world point. Where several do, the pick is fixed: the one whose
    // object is nearest the camera (lowest world z), then the one enabled last.
    static Collider2D* OverlapPoint(Vector2 world);

    // Once a frame, before Update: the primary pointer's press, drag and release on colliders,
    // through the main camera.
    void DispatchPointer();
    Collider2D* PressedCollider() const { return m_Pressed.Get(); }

    void Register(Collider2D& collider);
    void Unregister(Collider2D& collider);

private:
    Collider2D* Pick(Vector2 world) const;

    std::vector<Collider2D*> m_Colliders;
    Ref<Collider2D> m_Pressed;
    int64_t m_PressFrame = -1;
};

} // namespace Engine
