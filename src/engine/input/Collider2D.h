#pragma once
// 2D collision shapes for the point query and for pointer presses in the world: a box or a
// circle around the object's position (plus an offset), carried by its world transform. While
// enabled on an active object a collider takes part. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"

#include <boost/describe.hpp>

namespace Engine {

class Collider2D : public Component {
public:
    Vector2 offset;

    // Whether the world point lies in the shape (its edge included).
    virtual bool OverlapPoint(Vector2 world) const = 0;

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Collider2D, (), (offset), (), ())

protected:
    // The point in the object's own space, before the offset.
    Vector2 ToLocal(Vector2 world) const;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};

    bool OverlapPoint(Vector2 world) const override;

    BOOST_DESCRIBE_CLASS(BoxCollider2D, (Collider2D), (size), (), ())
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

    bool OverlapPoint(Vector2 world) const override;

    BOOST_DESCRIBE_CLASS(CircleCollider2D, (Collider2D), (radius), (), ())
};

// Components on a collider's object that hear of pointer presses on it: the press, every later
// frame the pointer stays down, and the release (wherever it happens).
class IColliderPointer {
public:
    virtual ~IColliderPointer() = default;
    virtual void OnMouseDown() {}
    virtual void OnMouseDrag() {}
    virtual void OnMouseUp() {}
};

} // namespace Engine
