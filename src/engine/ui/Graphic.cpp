/*
 * Fetches the white texture on first use, keeping it in the GraphicDraw, and finds a graphic's
 * rectangle.
 */
#include "engine/ui/Graphic.h"

#include "engine/render/Graphics.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

TextureHandle GraphicDraw::FetchWhite() const {
    m_White = gfx.White();
    return m_White;
}

RectTransform* Graphic::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

} // namespace Engine
