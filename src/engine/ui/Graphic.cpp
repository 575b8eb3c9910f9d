#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform* Graphic::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

} // namespace Engine
