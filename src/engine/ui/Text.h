#pragma once
// A text label drawn in its rectangle, never outside it: a text too big for its rectangle is
// drawn smaller until it fits. Optionally with a drop shadow and an outline. Main thread only.
#include "engine/render/TextAnchor.h"
#include "engine/ui/Graphic.h"

#include <boost/describe.hpp>
#include <string>

namespace Engine {

struct TextureInfo;

class Text : public Graphic {
public:
    // The type scale: one size per role, so every screen reads alike. Custom: `fontSize`.
    enum class Style { Custom, Title, Label, Button, Small };
    BOOST_DESCRIBE_NESTED_ENUM(Style, Custom, Title, Label, Button, Small)

    std::string text;
    int fontSize = 48; // canvas units; used when `style` is Custom
    Style style = Style::Custom;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    // Drawn under the text, moved by `shadowOffset` (canvas units, y up); transparent: none.
    Color shadowColor{0, 0, 0, 0};
    Vector2 shadowOffset{0, -6};
    // Drawn around the text, `outlineWidth` canvas units wide; 0: none.
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    // Canvas units of a style's text; Custom gives 0.
    static int StyleSize(Style style);
    // The size drawn before any shrinking: the style's, or `fontSize`.
    int NominalSize() const;
    // The pixel size the text is drawn at in a rectangle of `width` x `height` screen pixels, and
    // the drawn text's size in pixels (shadow and outline included).
    int FittedPixels(float width, float height, float pixelScale, Vector2* drawn = nullptr) const;

    void Draw(const GraphicDraw& to, const Rect& screenRect, float pixelScale, float alpha) override;

    BOOST_DESCRIBE_CLASS(Text, (Graphic),
                         (text, fontSize, style, alignment, shadowColor, shadowOffset, outlineColor, outlineWidth),
                         (), ())

private:
    // Pixels the shadow and the outline add across and down.
    Vector2 Extra(float pixelScale) const;
    int Measured(float width, float height, float pixelScale, Vector2* drawn) const;

    // The last fit, so a steady label measures nothing.
    struct Fit {
        std::string text;
        int nominal = -1;
        float width = -1, height = -1, scale = -1, outline = -1;
        Vector2 shadow;
        int pixels = 0;
    };
    mutable Fit m_Fit;
};

} // namespace Engine
