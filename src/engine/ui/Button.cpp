/*
 * Connects a button's press state with its graphic and its click listeners. The canvas layout asks
 * IsInteractable and TargetGraphic to pick the tint.
 */
#include "engine/ui/Button.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace Engine {

void Button::Awake() {
    if (!targetGraphic) {
        if (auto* g = GetComponent<Graphic>()) {
            targetGraphic = Ref<Graphic>(g);
        }
    }
}

void Button::OnDisable() {
    m_Pressed = false;
    // Disabling a button that is not the pressed one leaves the current press alone.
    if (UISystem::Current().PressedButton() == this) {
        UISystem::Current().CancelPress();
    }
}

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) {
        return g;
    }
    return GetComponent<Graphic>();
}

bool Button::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) {
        return false;
    }
    const auto* rect = GetComponent<RectTransform>();
    // The group flag is the one stored by the last layout.
    return !rect || rect->GroupInteractable();
}

void Button::Press() {
    onClick.Invoke();
}

} // namespace Engine
