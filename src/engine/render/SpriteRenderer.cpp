/*
 * Turns one sprite into a single quad, or into a sliced shape, in the frame's draw list. Size and
 * pivot give a local rectangle, the object's matrix carries its corners into the world, and the
 * camera maps them to draw-list points, from which place, size and angle are measured again. The
 * world box is built from the same corners, so it follows rotation and scale as the drawing does.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

// Kit shapes and the plain square ignore pixelsPerUnit; a picture of 200x100 pixels at 100 per
// unit is 2x1.
Vector2 SpriteRenderer::SpriteSize() const {
    if (sprite.empty() || ArtKit::IsKitPath(sprite)) {
        return Vector2(1, 1);
    }
    const TextureInfo& info = Graphics::Current().Texture(sprite);
    // Zero would divide by zero and a negative value would mirror the sprite, so 100 is used
    // instead.
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    return Vector2(static_cast<float>(info.width) / ppu, static_cast<float>(info.height) / ppu);
}

void SpriteRenderer::Corners(Vector3 out[4]) const {
    const Vector2 size = SpriteSize();
    const Matrix4x4 world = gameObject().transform().LocalToWorldMatrix();
    // The pivot is the object's origin as a fraction of the size: 0.5 on a width of 2 spans -1 to
    // 1, 0 spans 0 to 2.
    const float x0 = -pivot.x * size.x, x1 = (1 - pivot.x) * size.x;
    const float y0 = -pivot.y * size.y, y1 = (1 - pivot.y) * size.y;
    out[0] = world.MultiplyPoint(Vector3(x0, y0, 0));
    out[1] = world.MultiplyPoint(Vector3(x1, y0, 0));
    out[2] = world.MultiplyPoint(Vector3(x1, y1, 0));
    out[3] = world.MultiplyPoint(Vector3(x0, y1, 0));
}

Bounds SpriteRenderer::bounds() const {
    Vector3 c[4];
    Corners(c);
    Vector3 lo = c[0], hi = c[0];
    for (const Vector3& p : c) {
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void SpriteRenderer::Draw(DrawList& list, const Camera& camera) {
    if (color.a <= 0) {
        return;
    }
    Graphics& gfx = Graphics::Current();
    Vector3 c[4];
    Corners(c);
    // The quad turns about its centre: place the centre, then give it its unrotated size.
    const Vector2 a = SpriteSystem::ToDrawPoint(camera, c[0]);
    const Vector2 b = SpriteSystem::ToDrawPoint(camera, c[1]);
    const Vector2 d = SpriteSystem::ToDrawPoint(camera, c[3]);
    const Vector2 centre = SpriteSystem::ToDrawPoint(camera, (c[0] + c[2]) * 0.5f);
    const float width = (b - a).Magnitude();
    const float height = (d - a).Magnitude();
    const bool kit = ArtKit::IsKitPath(sprite);
    const bool sliced = kit && ArtKit::IsSliced(sprite);
    // A quarter leaves room for two corners on the shorter side: 40x100 gives 10.
    const float corner = cornerRadius > 0 ? cornerRadius * camera.PixelsPerUnit() : 0.25f * std::min(width, height);
    TextureInfo info;
    if (sprite.empty()) {
        info.handle = gfx.White();
    } else if (kit) {
        info = gfx.Kit(sprite, sliced ? corner : std::max(width, height));
    } else {
        info = gfx.Texture(sprite);
    }
    if (!info.handle) {
        return;
    }
    const RectF dest{centre.x - width / 2, centre.y - height / 2, width, height};
    // World rotation is counter-clockwise; the screen's y points down, so it reads clockwise.
    const float degrees = std::atan2(b.y - a.y, b.x - a.x) * 180.0f / std::numbers::pi_v<float>;
    // Slices are laid out upright only; a turned shape goes out as one rotated quad.
    if (sliced && std::abs(degrees) < 0.01f) {
        Graphics::AddSliced(list, info, dest, corner, color);
        return;
    }
    Quad quad;
    quad.texture = info.handle;
    quad.dest = dest;
    quad.tint = color;
    quad.rotationDegrees = degrees;
    list.AddQuad(quad);
}

} // namespace Engine
