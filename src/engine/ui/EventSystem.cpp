/*
 * Feeds presses and releases of mouse button 0 to the UISystem, and drops a press in progress when
 * disabled.
 */
#include "engine/ui/EventSystem.h"

#include "engine/scene/GameObject.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/UISystem.h"

namespace Engine {

EventSystem* EventSystem::Current() {
    for (EventSystem* e : World::Get().FindObjectsOfType<EventSystem>()) {
        if (e->IsActiveAndEnabled()) {
            return e;
        }
    }
    return nullptr;
}

void EventSystem::Update() {
    UISystem& ui = UISystem::Current();
    // Down is handled before up, so a press and release reported in the same update arrive in that
    // order.
    if (Input::GetMouseButtonDown(0)) {
        ui.PointerDown(Input::MousePosition());
    }
    if (Input::GetMouseButtonUp(0)) {
        ui.PointerUp(Input::MousePosition());
    }
}

void EventSystem::OnDisable() {
    UISystem::Current().CancelPress();
}

} // namespace Engine
