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
    // A plain rectangle is the commonest element: its path calls nothing on the way, so it needs no
    // saved registers; everything else goes on out of line.
    if (!(pressed ? pressedSprite.empty() && sprite.empty() : sprite.empty())) {
        return DrawSprite(to, r, pixelScale, alpha);
    }
    const TextureHandle white = to.KnownWhite();
    if (!white) {
        return DrawFirstWhite(to, r, pixelScale, alpha);
    }
    to.list.AddQuad(white, {r.x, to.screenHeight - r.y - r.height, r.width, r.height}, c);
}

void Image::DrawFirstWhite(const GraphicDraw& to, const Rect& r, float pixelScale, float alpha) {
    if (to.White()) {
        Draw(to, r, pixelScale, alpha);
    }
}

void Image::DrawSprite(const GraphicDraw& to, const Rect& r, float pixelScale, float alpha) {
    const Color c = DrawColor(alpha);
    const std::string& shown = pressed && !pressedSprite.empty() ? pressedSprite : sprite;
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
