#pragma once
// A picture in the world: a PNG under the assets folder, placed at its object with its pivot,
// sized by pixels per unit and the object's scale, rotated with it and tinted. Main thread only.
#include "engine/core/Vector.h"
#include "engine/render/WorldDrawable.h"

#include <boost/describe.hpp>
#include <string>

namespace Engine {

// An axis-aligned box: centre and half-extents.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
};

class SpriteRenderer : public WorldDrawable {
public:
    std::string sprite; // empty: a plain square of one unit; an art kit shape ("kit:knob") fills one unit
    Color color;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    // World units of each corner of a sliced kit shape ("kit:panel"); 0: a quarter of the shorter side.
    float cornerRadius = 0;

    // The sprite's size in world units before the object's scale.
    Vector2 SpriteSize() const;
    // The world box around the sprite as it is drawn.
    Bounds bounds() const;

    void Draw(DrawList& list, const Camera& camera) override;

    BOOST_DESCRIBE_CLASS(SpriteRenderer, (WorldDrawable), (sprite, color, pivot, pixelsPerUnit, cornerRadius), (), ())

private:
    // The four corners in world units: bottom left, bottom right, top right, top left.
    void Corners(Vector3 out[4]) const;
};

} // namespace Engine
