/*
 * Fits a string into its rectangle and draws it as textured quads. Draw asks FittedPixels for a
 * font size, which answers from the m_Fit cache or has Measured search for one, and then places
 * the text texture for shadow, outline and face. Extra is the link between the two halves: the
 * room it adds for shadow and outline is counted in the fit and again in the alignment, so both
 * must use the same sum.
 */
#include "engine/ui/Text.h"

#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

int Text::StyleSize(Style s) {
    switch (s) {
    case Style::Title: return 120;
    case Style::Label: return 64;
    case Style::Button: return 56;
    case Style::Small: return 36;
    case Style::Custom: break;
    }
    return 0;
}

int Text::NominalSize() const {
    return style == Style::Custom ? fontSize : StyleSize(style);
}

// The outline counts on both sides, the shadow only on the side it falls to. With outlineWidth 3,
// shadowOffset (0, -6) and scale 1 this gives 6 across and 12 down.
Vector2 Text::Extra(float pixelScale) const {
    const float outline = outlineWidth > 0 ? outlineWidth * pixelScale : 0.0f;
    const bool shadow = shadowColor.a > 0;
    return {2 * outline + (shadow ? std::abs(shadowOffset.x) * pixelScale : 0.0f),
            2 * outline + (shadow ? std::abs(shadowOffset.y) * pixelScale : 0.0f)};
}

int Text::FittedPixels(float width, float height, float pixelScale, Vector2* drawn) const {
    // A caller that wants `drawn` always measures, because the cache keeps only the pixel size.
    // Any new field that changes the measured size must join this comparison and the Fit below. An
    // invisible shadow compares as a zero offset.
    const bool same = !drawn && m_Fit.text == text && m_Fit.nominal == NominalSize() && m_Fit.width == width &&
                      m_Fit.height == height && m_Fit.scale == pixelScale && m_Fit.outline == outlineWidth &&
                      m_Fit.shadow == (shadowColor.a > 0 ? shadowOffset : Vector2{});
    if (same) {
        return m_Fit.pixels;
    }
    m_Fit = {text, NominalSize(), width, height, pixelScale, outlineWidth,
             shadowColor.a > 0 ? shadowOffset : Vector2{}, 0};
    // A result of 0 is kept too, so a label that cannot fit is not measured again until something
    // changes.
    m_Fit.pixels = Measured(width, height, pixelScale, drawn);
    return m_Fit.pixels;
}

int Text::Measured(float width, float height, float pixelScale, Vector2* drawn) const {
    // A nominal 48 at scale 1.5 starts at 72 pixels.
    int pixels = static_cast<int>(std::lround(static_cast<float>(NominalSize()) * pixelScale));
    const Vector2 extra = Extra(pixelScale);
    Graphics& gfx = Graphics::Current();
    // Text grows about in step with its size: one scaled guess, then small steps for rounding.
    for (int attempt = 0; pixels > 0 && attempt < 8; ++attempt) {
        const Vector2 size = gfx.MeasureText(text, pixels);
        const float w = size.x + extra.x, h = size.y + extra.y;
        if (w <= width && h <= height) {
            if (drawn) {
                *drawn = {w, h};
            }
            return pixels;
        }
        // An axis that measures nothing sets no limit, which also avoids dividing by zero.
        const float fit = std::min(w > 0 ? width / w : 1.0f, h > 0 ? height / h : 1.0f);
        const int scaled = static_cast<int>(std::floor(static_cast<float>(pixels) * fit));
        // Text of 120 pixels that comes out twice too wide is tried at 60, then 58, 56 and so on;
        // below 48 the step is 1. The extra does not shrink with the font, so the first guess can
        // still be too big. Every try is smaller than the last.
        pixels = attempt == 0 ? std::min(scaled, pixels - 1) : pixels - std::max(1, pixels / 24);
    }
    if (drawn) {
        *drawn = {0, 0};
    }
    // Nothing fitted within eight tries, or the size fell to zero; Draw then draws nothing.
    return 0;
}

void Text::Draw(const GraphicDraw& to, const Rect& r, float pixelScale, float alpha) {
    const Color c = DrawColor(alpha);
    if (c.a <= 0 || text.empty()) {
        return;
    }
    const int pixels = FittedPixels(r.width, r.height, pixelScale);
    if (pixels <= 0) {
        return;
    }
    const TextureInfo& info = to.gfx.TextTexture(text, pixels);
    if (!info.handle) {
        return;
    }
    const Vector2 extra = Extra(pixelScale);
    const float outline = outlineWidth > 0 ? outlineWidth * pixelScale : 0.0f;
    const bool shadow = shadowColor.a > 0;
    // The shadow's offset in draw space (y down), and where the face sits inside the drawn block.
    const float sx = shadow ? shadowOffset.x * pixelScale : 0.0f;
    const float sy = shadow ? -shadowOffset.y * pixelScale : 0.0f;
    const auto w = static_cast<float>(info.width) + extra.x, h = static_cast<float>(info.height) + extra.y;
    // This relies on TextAnchor counting row by row from the upper left: value 5 gives column 2
    // and row 1, middle right.
    const int column = static_cast<int>(alignment) % 3; // left, centre, right
    const int row = static_cast<int>(alignment) / 3;    // upper, middle, lower
    const float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w;
    // The rectangle has y up, draw space y down: on a screen 1080 high, a rectangle at y 100 with
    // height 50 has its top at 930.
    const float top = to.screenHeight - (r.y + r.height); // draw space
    const float y = row == 0 ? top : row == 1 ? top + (r.height - h) / 2 : top + r.height - h;
    // The face moves in by the outline, and further when the shadow falls left or up, so that the
    // whole block stays inside the space Extra reserved.
    const float faceX = x + outline + std::max(0.0f, -sx), faceY = y + outline + std::max(0.0f, -sy);
    Quad quad;
    quad.texture = info.handle;
    const auto place = [&](float dx, float dy, Color tint) {
        // Whole pixels: text drawn at its own size stays sharp.
        quad.dest = {std::round(faceX + dx), std::round(faceY + dy), static_cast<float>(info.width),
                     static_cast<float>(info.height)};
        quad.tint = tint;
        to.list.AddQuad(quad);
    };
    // Shadow and outline fade along with the face's own alpha.
    const auto faded = [&](Color tint) {
        tint.a *= c.a;
        return tint;
    };
    if (shadow) {
        place(sx, sy, faded(shadowColor));
    }
    if (outline > 0) {
        const Color o = faded(outlineColor);
        // Eight copies of the text, 45 degrees apart on a circle of the outline's width, form the
        // outline.
        for (int k = 0; k < 8; ++k) {
            const float angle = static_cast<float>(k) * 0.785398f;
            place(std::cos(angle) * outline, std::sin(angle) * outline, o);
        }
    }
    place(0, 0, c);
}

} // namespace Engine
