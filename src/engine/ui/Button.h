#pragma once
// A clickable element: a press that starts on it and ends on it clicks it, unless it or a
// canvas group above it is not interactable. Its target graphic is tinted while pressed or
// switched off. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "engine/scene/SceneEvent.h"
#include "engine/core/Vector.h"
#include "engine/ui/Graphic.h"

#include <boost/describe.hpp>

namespace Engine {

class Button : public Component {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic; // none: the graphic on the button's own object
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    SceneEvent<> onClick;

    // Interactable, enabled on an active object, and every canvas group above lets it be.
    bool IsInteractable() const;
    bool IsPressed() const { return m_Pressed; }
    // What a click does: the listeners of onClick, in order.
    void Press();

    void Awake() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Button, (),
                         (interactable, targetGraphic, normalColor, pressedColor, disabledColor, onClick), (),
                         ())

    // The target graphic, or the graphic on the button's own object.
    Graphic* TargetGraphic() const;

private:
    friend class UISystem;
    bool m_Pressed = false;
};

} // namespace Engine
