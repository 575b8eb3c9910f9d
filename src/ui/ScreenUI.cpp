/*
 * Keeps a screen's shown and focus flags and fires its events around the switch of its object.
 * Show and Hide go through EffectUI and ignore a repeated call; SetActive skips the effects and
 * that check. The flags change before any event fires, so listeners read the new state.
 */
#include "ui/ScreenUI.h"

#include "engine/scene/GameObject.h"
#include "framework/Pool.h"
#include "ui/EffectUI.h"

#include <algorithm>

namespace Tovik {

void ScreenUI::LocateScreen() {
    // typeid of the object gives the derived class, so each screen class gets its own pool entry.
    Pool::Set(&typeid(*this), this);
}

void ScreenUI::Show() {
    if (m_IsShow) {
        return;
    }
    m_IsFocus = true;
    m_IsShow = true;
    // Brings back the buttons that switched themselves off on a click during the last showing.
    for (const auto& button : listButtonHideOnClick) {
        if (button) {
            button->gameObject().SetActive(true);
        }
    }
    // An instant switch fires onShowDone inside this call, before onShow; a fade fires it
    // afterwards.
    EffectUI::DoShowHide(&gameObject(), true, [self = Engine::Ref<ScreenUI>(this)](bool) {
        if (self) {
            self->onShowDone.Invoke();
        }
    });
    onShow.Invoke();
    onHaveFocus.Invoke(true);
}

void ScreenUI::Hide() {
    if (!m_IsShow) {
        return;
    }
    m_IsFocus = false;
    m_IsShow = false;
    EffectUI::DoShowHide(&gameObject(), false, [self = Engine::Ref<ScreenUI>(this)](bool) {
        if (self) {
            self->onHideDone.Invoke();
        }
    });
    onHide.Invoke();
    onLostFocus.Invoke(true);
}

void ScreenUI::SetActive(bool isActive) {
    m_IsFocus = isActive;
    m_IsShow = isActive;
    // A fade still running from an earlier Show or Hide would undo this switch when it ends.
    EffectUI::KillEffects(gameObject());
    if (isActive) {
        EffectUI::RestoreOpacity(gameObject());
    }
    gameObject().SetActive(isActive);
    if (isActive) {
        onShowDone.Invoke();
        onShow.Invoke();
        onHaveFocus.Invoke(false);
    } else {
        onHideDone.Invoke();
        onHide.Invoke();
        onLostFocus.Invoke(false);
    }
}

void ScreenUI::HaveFocus() {
    // Fires only on a real change, so repeated calls from the group stay silent.
    if (!m_IsFocus) {
        m_IsFocus = true;
        onHaveFocus.Invoke(false);
    }
}

void ScreenUI::LostFocus() {
    if (m_IsFocus) {
        m_IsFocus = false;
        onLostFocus.Invoke(false);
    }
}

bool ScreenUI::IsHideOnClick(const Engine::Button* button) const {
    return std::any_of(listButtonHideOnClick.begin(), listButtonHideOnClick.end(),
                       [button](const Engine::Ref<Engine::Button>& b) { return b.Get() == button; });
}

void ScreenUI::SetEvent(Engine::Button* button, std::function<void()> action) {
    if (!button) {
        return;
    }
    button->onClick.RemoveAllListeners();
    // Decided now, not at the click: a button listed after this call will not hide itself.
    if (IsHideOnClick(button)) {
        // Added ahead of the action, so if the action shows this screen anew, the button it brings
        // back stays on.
        button->onClick.AddListener([b = Engine::Ref<Engine::Button>(button)] {
            if (b) {
                b->gameObject().SetActive(false);
            }
        });
    }
    button->onClick.AddListener([action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

} // namespace Tovik
