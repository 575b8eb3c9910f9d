#pragma once
// An object's place: local position, rotation about z (degrees) and scale, relative to its
// parent; world values are composed up the hierarchy when asked. A rect transform can build on
// it. Main thread only.
#include "engine/core/Vector.h"

#include <array>
#include <cstdint>

namespace Engine {

class GameObject;

// A 4x4 affine matrix, column-major (m[column * 4 + row]).
struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    // Translate * rotate about z * scale.
    static Matrix4x4 TRS(Vector3 position, float rotationZDegrees, Vector3 scale);
    Matrix4x4 operator*(const Matrix4x4& other) const;
    Vector3 MultiplyPoint(Vector3 point) const;
};

class Transform {
public:
    Transform() = default;
    // Copies the place only; the owner stays.
    Transform(const Transform& other) = delete;
    Transform& operator=(const Transform& other);

    const Vector3& localPosition() const { return m_LocalPosition; }
    const Vector3& localScale() const { return m_LocalScale; }
    float localRotationZ() const { return m_LocalRotationZ; }
    // Each tells the world's watchers when the value changes (bit for bit).
    void SetLocalPosition(Vector3 position);
    void SetLocalScale(Vector3 scale);
    void SetLocalRotationZ(float degrees);
    // Counts the changes of the local place, so a cache of what follows from it can tell it is stale.
    uint64_t Version() const { return m_Version; }

    Matrix4x4 LocalMatrix() const { return Matrix4x4::TRS(m_LocalPosition, m_LocalRotationZ, m_LocalScale); }
    // The parent's world matrix times the local one.
    Matrix4x4 LocalToWorldMatrix() const;
    Vector3 Position() const;
    float RotationZ() const;
    // The world scale, each axis multiplied up the hierarchy (exact without skew).
    Vector3 LossyScale() const;
    // Moves the object so that its world position becomes `position`.
    void SetPosition(Vector3 position);
    GameObject* Owner() const { return m_Owner; }

private:
    friend class GameObject;
    const Transform* Parent() const;
    // Brackets one change of the place for the owner's world.
    void Changing();
    void Changed();
    Vector3 m_LocalPosition;
    Vector3 m_LocalScale = Vector3::One();
    float m_LocalRotationZ = 0;
    uint64_t m_Version = 0;
    GameObject* m_Owner = nullptr;
};

} // namespace Engine
