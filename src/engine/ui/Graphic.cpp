#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

Color Graphic::DrawColor(float alpha) const {
    return Color{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
}

} // namespace Engine
