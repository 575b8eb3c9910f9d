#include "engine/ui/Image.h"

#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Engine {

void Image::Draw(const GraphicDraw& to, const Rect& r, float pixelScale, float alpha) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) {
        return;
    }
    const std::string& shown = pressed && !pressedSprite.empty() ? pressedSprite : sprite;
    if (!shown.empty()) {
        DrawSprite(to, r, pixelScale, c, shown);
        return;
    }
    // A plain rectangle, the commonest element: no texture or shape to look up.
    if (const TextureHandle white = to.White()) {
        Quad& quad = to.list.NewQuad();
        quad.texture = white;
        quad.dest = {r.x, to.screenHeight - r.y - r.height, r.width, r.height};
        quad.tint = c;
    }
}

void Image::DrawSprite(const GraphicDraw& to, const Rect& r, float pixelScale, const Color& c,
                       const std::string& shown) {
    const float corner = cornerRadius > 0 ? cornerRadius * pixelScale : 0.25f * std::min(r.width, r.height);
    const bool kit = ArtKit::IsKitPath(shown);
    TextureInfo info;
    Rect place = r;
    if (kit) {
        // Drawn for the size it takes on screen: a sliced shape for its corners, others whole.
        info = to.gfx.Kit(shown, ArtKit::IsSliced(shown) ? corner : std::max(r.width, r.height));
    } else {
        info = to.gfx.Texture(shown);
    }
    if (info.handle && !info.slice && (preserveAspect || kit) && info.width > 0 && info.height > 0) {
        const float fit = std::min(r.width / static_cast<float>(info.width),
                                   r.height / static_cast<float>(info.height));
        const float w = static_cast<float>(info.width) * fit, h = static_cast<float>(info.height) * fit;
        place = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
    }
    // A sprite that did not load shows as its plain rectangle: the layout stays visible.
    if (!info.handle) {
        info = TextureInfo{to.White(), 1, 1, {}};
    }
    if (!info.handle) {
        return;
    }
    const RectF dest{place.x, to.screenHeight - place.y - place.height, place.width, place.height};
    Graphics::AddSliced(to.list, info, dest, corner, c);
}

} // namespace Engine
