/*
 * Tests points against box and circle shapes, which stay registered with the current world's
 * Physics2D while enabled. The box brings the world point into the object's space, while the
 * circle places its centre in the world and compares distances there.
 */
#include "engine/input/Collider2D.h"

#include "engine/scene/GameObject.h"
#include "engine/input/Physics2D.h"

#include <cmath>
#include <numbers>

namespace Engine {

void Collider2D::OnEnable() {
    Physics2D::Current().Register(*this);
}

void Collider2D::OnDisable() {
    Physics2D::Current().Unregister(*this);
}

// Undoes translation, then rotation, then scale. For an object at (2, 0), turned 90 degrees and
// scaled by 2, world (2, 4) becomes (0, 4), (4, 0) and finally (2, 0).
Vector2 Collider2D::ToLocal(Vector2 world) const {
    const Transform& t = gameObject().transform();
    const Vector3 at = t.Position();
    const Vector3 scale = t.LossyScale();
    const float radians = -t.RotationZ() * std::numbers::pi_v<float> / 180.0f;
    const float dx = world.x - at.x, dy = world.y - at.y;
    const float rx = dx * std::cos(radians) - dy * std::sin(radians);
    const float ry = dx * std::sin(radians) + dy * std::cos(radians);
    // A zero scale gives 0 on that axis instead of dividing by zero.
    return Vector2(scale.x != 0 ? rx / scale.x : 0.0f, scale.y != 0 ? ry / scale.y : 0.0f);
}

bool BoxCollider2D::OverlapPoint(Vector2 world) const {
    const Vector2 p = ToLocal(world) - offset;
    return std::abs(p.x) <= std::abs(size.x) / 2 && std::abs(p.y) <= std::abs(size.y) / 2;
}

bool CircleCollider2D::OverlapPoint(Vector2 world) const {
    // A circle stays round: the larger scale of the two axes sizes it.
    const Transform& t = gameObject().transform();
    const Vector3 scale = t.LossyScale();
    const float r = radius * std::max(std::abs(scale.x), std::abs(scale.y));
    const float radians = t.RotationZ() * std::numbers::pi_v<float> / 180.0f;
    // Signed scale, so a mirrored object mirrors its offset too.
    const Vector2 o(offset.x * scale.x, offset.y * scale.y);
    const Vector3 at = t.Position();
    const Vector2 centre(at.x + o.x * std::cos(radians) - o.y * std::sin(radians),
                         at.y + o.x * std::sin(radians) + o.y * std::cos(radians));
    return (world - centre).Magnitude() <= r;
}

} // namespace Engine
