#pragma once
// An object's place: local position, rotation about z (degrees) and scale, relative to its
// parent; world values are composed up the hierarchy when asked. A rect transform can build on
// it. Main thread only.
#include "engine/core/Vector.h"

#include <array>
#include <boost/describe.hpp>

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
    Vector3 localPosition;
    Vector3 localScale = Vector3::One();
    float localRotationZ = 0;

    Transform() = default;
    // Copies the place only; the owner stays.
    Transform(const Transform& other) = delete;
    Transform& operator=(const Transform& other) {
        localPosition = other.localPosition;
        localScale = other.localScale;
        localRotationZ = other.localRotationZ;
        return *this;
    }

    Matrix4x4 LocalMatrix() const { return Matrix4x4::TRS(localPosition, localRotationZ, localScale); }
    // The parent's world matrix times the local one.
    Matrix4x4 LocalToWorldMatrix() const;
    Vector3 Position() const;
    float RotationZ() const;
    // The world scale, each axis multiplied up the hierarchy (exact without skew).
    Vector3 LossyScale() const;
    // Moves the object so that its world position becomes `position`.
    void SetPosition(Vector3 position);
    GameObject* Owner() const { return m_Owner; }

    BOOST_DESCRIBE_CLASS(Transform, (), (localPosition, localScale, localRotationZ), (), ())

private:
    friend class GameObject;
    const Transform* Parent() const;
    GameObject* m_Owner = nullptr;
};

} // namespace Engine
