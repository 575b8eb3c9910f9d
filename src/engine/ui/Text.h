#pragma once
// A text label drawn in its rectangle. Main thread only.
#include "engine/render/TextAnchor.h"
#include "engine/ui/Graphic.h"

#include <boost/describe.hpp>
#include <string>

namespace Engine {

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 48; // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    void Draw(DrawList& list, const Rect& screenRect, float pixelScale, float alpha) override;

    BOOST_DESCRIBE_CLASS(Text, (Graphic), (text, fontSize, alignment), (), ())
};

} // namespace Engine
