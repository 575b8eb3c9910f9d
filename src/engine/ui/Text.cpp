#include "engine/ui/Text.h"

#include "engine/core/Application.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace Engine {

void Text::Draw(DrawList& list, const Rect& r, float pixelScale, float alpha) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0 || text.empty()) {
        return;
    }
    const int pixels = static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelScale));
    if (pixels <= 0) {
        return;
    }
    const TextureInfo& info = Graphics::Current().TextTexture(text, pixels);
    if (!info.handle) {
        return;
    }
    const auto w = static_cast<float>(info.width), h = static_cast<float>(info.height);
    const int column = static_cast<int>(alignment) % 3; // left, centre, right
    const int row = static_cast<int>(alignment) / 3;    // upper, middle, lower
    const float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
    const float top = static_cast<float>(Application::Screen().height) - (r.y + r.height); // draw space
    const float y = row == 0 ? top : row == 1 ? top + (r.height - h) / 2 : top + r.height - h;
    Quad quad;
    quad.texture = info.handle;
    // Whole pixels: text drawn at its own size stays sharp.
    quad.dest = {std::round(x), std::round(y), w, h};
    quad.tint = c;
    list.AddQuad(quad);
}

} // namespace Engine
