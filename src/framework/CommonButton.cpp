#include "framework/CommonButton.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "framework/EventController.h"

namespace Tovik {

Engine::Button* CommonButton::GetButton() {
    if (!m_Button) {
        m_Button = Engine::Ref<Engine::Button>(GetComponent<Engine::Button>());
    }
    return m_Button.Get();
}

void CommonButton::SetEvent(std::string eventName) {
    m_EventName = std::move(eventName);
    Engine::Button* button = GetButton();
    if (!button) {
        Engine::Debug::LogError("CommonButton " + gameObject().Path() + ": no Button on this object");
        return;
    }
    button->onClick.RemoveAllListeners();
    // The name at click time: a later SetEvent rewires anyway, but the listener never dangles.
    button->onClick.AddListener([self = Engine::Ref<CommonButton>(this)] {
        if (self) {
            EventController::RaiseEvent(self->m_EventName);
        }
    });
}

} // namespace Tovik
