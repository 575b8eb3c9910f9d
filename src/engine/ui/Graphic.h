#pragma once
// Something the canvas draws in an element's rectangle and the pointer can hit. Main thread only.
#include "engine/Component.h"
#include "engine/Vector.h"

#include <boost/describe.hpp>

namespace Engine {

class RectTransform;

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;

    // The tint a button puts on its target graphic (pressed, switched off); white when none.
    Color tint;

    RectTransform* GetRectTransform() const;

    BOOST_DESCRIBE_CLASS(Graphic, (), (color, raycastTarget), (), ())
};

} // namespace Engine
