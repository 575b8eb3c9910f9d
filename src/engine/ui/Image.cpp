#include "engine/ui/Image.h"

#include "engine/core/Application.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Engine {

void Image::Draw(DrawList& list, const Rect& r, float pixelScale, float alpha) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) {
        return;
    }
    Graphics& gfx = Graphics::Current();
    const std::string& shown = pressed && !pressedSprite.empty() ? pressedSprite : sprite;
    const float corner = cornerRadius > 0 ? cornerRadius * pixelScale : 0.25f * std::min(r.width, r.height);
    TextureInfo info;
    Rect place = r;
    if (ArtKit::IsKitPath(shown)) {
        // Drawn for the size it takes on screen: a sliced shape for its corners, others whole.
        info = gfx.Kit(shown, ArtKit::IsSliced(shown) ? corner : std::max(r.width, r.height));
    } else if (!shown.empty()) {
        info = gfx.Texture(shown);
    }
    if (info.handle && !info.slice && (preserveAspect || ArtKit::IsKitPath(shown)) && info.width > 0 &&
        info.height > 0) {
        const float fit = std::min(r.width / static_cast<float>(info.width),
                                   r.height / static_cast<float>(info.height));
        const float w = static_cast<float>(info.width) * fit, h = static_cast<float>(info.height) * fit;
        place = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
    }
    // A sprite that did not load shows as its plain rectangle: the layout stays visible.
    if (!info.handle) {
        info = TextureInfo{gfx.White(), 1, 1, {}};
    }
    if (!info.handle) {
        return;
    }
    const RectF dest{place.x, static_cast<float>(Application::Screen().height) - place.y - place.height, place.width,
                     place.height};
    Graphics::AddSliced(list, info, dest, corner, c);
}

} // namespace Engine
