#include "engine/ui/Image.h"

#include "engine/core/Application.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void Image::Draw(DrawList& list, const Rect& r, float, float alpha) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) {
        return;
    }
    Graphics& gfx = Graphics::Current();
    TextureHandle texture;
    Rect place = r;
    if (!sprite.empty()) {
        const TextureInfo& info = gfx.Texture(sprite);
        texture = info.handle;
        if (texture && preserveAspect && info.width > 0 && info.height > 0) {
            const float fit = std::min(r.width / static_cast<float>(info.width),
                                       r.height / static_cast<float>(info.height));
            const float w = static_cast<float>(info.width) * fit, h = static_cast<float>(info.height) * fit;
            place = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
        }
    }
    // A sprite that did not load shows as its plain rectangle: the layout stays visible.
    if (!texture) {
        texture = gfx.White();
    }
    if (!texture) {
        return;
    }
    Quad quad;
    quad.texture = texture;
    quad.dest = {place.x, static_cast<float>(Application::Screen().height) - place.y - place.height,
                 place.width, place.height};
    quad.tint = c;
    list.AddQuad(quad);
}

} // namespace Engine
