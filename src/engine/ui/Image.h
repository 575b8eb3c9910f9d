#pragma once
// A rectangle of colour, or a sprite image tinted by the colour. Main thread only.
#include "engine/ui/Graphic.h"

#include <boost/describe.hpp>
#include <string>

namespace Engine {

class Image : public Graphic {
public:
    // A PNG under assets/ ("resources/ui/button.png"); empty for a plain rectangle.
    std::string sprite;
    // Draws the whole sprite inside the rectangle at its own aspect ratio.
    bool preserveAspect = false;
    // Shown instead of `sprite` while the button this image belongs to is held down.
    std::string pressedSprite;
    // Canvas units of each corner of a sliced sprite (the art kit's panels and buttons); 0: a
    // quarter of the shorter side.
    float cornerRadius = 0;

    void Draw(const GraphicDraw& to, const Rect& screenRect, float pixelScale, float alpha) override;

    BOOST_DESCRIBE_CLASS(Image, (Graphic), (sprite, preserveAspect, pressedSprite, cornerRadius), (), ())

private:
    // Kept out of Draw, so a plain rectangle's call stays light.
    [[gnu::noinline]] void DrawSprite(const GraphicDraw& to, const Rect& r, float pixelScale, float alpha);
    [[gnu::noinline]] void DrawFirstWhite(const GraphicDraw& to, const Rect& r, float pixelScale, float alpha);
};

} // namespace Engine
