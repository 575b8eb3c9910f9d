/*
 * Stores an object's local place and works out world values from it on request. No world value is
 * kept: the getters recurse through the owner's parents up to the root, so their cost grows with
 * depth. A change of place compares first, then calls Changing, writes, and calls Changed, so the
 * world hears of it both before and after.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <bit>

#include <cmath>
#include <numbers>

namespace Engine {

Matrix4x4 Matrix4x4::TRS(Vector3 position, float rotationZDegrees, Vector3 scale) {
    const float radians = rotationZDegrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix4x4 out;
    // Listed column by column. At 90 degrees and scale 2 the first column is about (0, 2, 0, 0):
    // local x points along the parent's y, doubled.
    out.m = {c * scale.x, s * scale.x, 0,       0, -s * scale.y, c * scale.y, 0,          0,
             0,           0,           scale.z, 0, position.x,   position.y,  position.z, 1};
    return out;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 out;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                // Row of the left matrix times column of the right one, so a * b applies b first,
                // as LocalToWorldMatrix needs.
                sum += m[k * 4 + row] * o.m[col * 4 + k];
            }
            out.m[col * 4 + row] = sum;
        }
    }
    return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    // Takes the point's fourth coordinate as 1, so the translation in m[12] to m[14] counts in
    // full.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

namespace {

// Bit for bit, so that -0 against 0 counts as a change and a NaN left as it was does not.
bool Same(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
bool Same(const Vector3& a, const Vector3& b) {
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

} // namespace

Transform& Transform::operator=(const Transform& other) {
    if (Same(m_LocalPosition, other.m_LocalPosition) && Same(m_LocalScale, other.m_LocalScale) &&
        Same(m_LocalRotationZ, other.m_LocalRotationZ)) {
        return *this;
    }
    // One bracket around three writes, so the version rises by one; it is this object's own count
    // and is not copied.
    Changing();
    m_LocalPosition = other.m_LocalPosition;
    m_LocalScale = other.m_LocalScale;
    m_LocalRotationZ = other.m_LocalRotationZ;
    Changed();
    return *this;
}

void Transform::SetLocalPosition(Vector3 position) {
    if (!Same(m_LocalPosition, position)) {
        Changing();
        m_LocalPosition = position;
        Changed();
    }
}

void Transform::SetLocalScale(Vector3 scale) {
    if (!Same(m_LocalScale, scale)) {
        Changing();
        m_LocalScale = scale;
        Changed();
    }
}

void Transform::SetLocalRotationZ(float degrees) {
    if (!Same(m_LocalRotationZ, degrees)) {
        Changing();
        m_LocalRotationZ = degrees;
        Changed();
    }
}

void Transform::Changing() {
    // A transform without an owner has no one to notify, though Changed still counts its version.
    if (m_Owner) {
        World::Get().NoteChanging(*m_Owner, ObjectChange::Place);
    }
}

void Transform::Changed() {
    ++m_Version;
    if (m_Owner) {
        World::Get().NoteChanged(*m_Owner, ObjectChange::Place);
    }
}

const Transform* Transform::Parent() const {
    GameObject* parent = m_Owner ? m_Owner->GetParent() : nullptr;
    return parent ? &parent->transform() : nullptr;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    const Transform* parent = Parent();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vector3 Transform::Position() const {
    const Transform* parent = Parent();
    // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
    return parent ? parent->LocalToWorldMatrix().MultiplyPoint(m_LocalPosition) : m_LocalPosition;
}

float Transform::RotationZ() const {
    const Transform* parent = Parent();
    // Degrees are summed and not wrapped: 270 under 180 gives 450.
    return parent ? parent->RotationZ() + m_LocalRotationZ : m_LocalRotationZ;
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    if (!parent) {
        return m_LocalScale;
    }
    const Vector3 up = parent->LossyScale();
    return {up.x * m_LocalScale.x, up.y * m_LocalScale.y, up.z * m_LocalScale.z};
}

void Transform::SetPosition(Vector3 position) {
    const Transform* parent = Parent();
    if (!parent) {
        SetLocalPosition(position);
        return;
    }
    // Into the parent's frame: undo its translation, rotation and scale.
    const Vector3 origin = parent->Position();
    const float radians = -parent->RotationZ() * std::numbers::pi_v<float> / 180.0f;
    const Vector3 d = position - origin;
    // Turns the offset back by the parent's angle. With the parent at (10, 0), turned 90 degrees
    // and scaled by 2, the target (10, 4) has offset (0, 4), which turns to (4, 0) and divides to
    // local (2, 0).
    const Vector3 rotated{d.x * std::cos(radians) - d.y * std::sin(radians),
                          d.x * std::sin(radians) + d.y * std::cos(radians), d.z};
    const Vector3 scale = parent->LossyScale();
    auto divide = [](float a, float b) {
        // A parent axis scaled to zero cannot be undone, so the local value becomes 0 instead of
        // infinity or NaN.
        return b != 0 ? a / b : 0.0f;
    };
    SetLocalPosition({divide(rotated.x, scale.x), divide(rotated.y, scale.y), divide(rotated.z, scale.z)});
}

} // namespace Engine
