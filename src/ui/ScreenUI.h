#pragma once
// The base of every screen: shown and hidden (through its effects, or at once), a show and focus
// state, six event lists that hear of every change, and the wiring of its buttons. Main thread
// only.
#include "engine/core/Object.h"
#include "engine/scene/SceneEvent.h"
#include "engine/ui/Button.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>
#include <functional>
#include <vector>

namespace Tovik {

// An event list with one bool: for the focus events, true when the change comes from Show or
// Hide, false from HaveFocus, LostFocus or SetActive.
using VantelBoolEvent = Engine::BoolEvent;

class ScreenUI : public _BaseBehaviour {
public:
    bool isHideAllOtherScreen = false;
    std::vector<Engine::Ref<ScreenUI>> listHideHaveEffect;
    std::vector<Engine::Ref<ScreenUI>> listHideNoEffect;
    Engine::SceneEvent<> onShow;
    Engine::SceneEvent<> onHide;
    Engine::SceneEvent<> onShowDone;
    Engine::SceneEvent<> onHideDone;
    VantelBoolEvent onHaveFocus;
    VantelBoolEvent onLostFocus;

    bool IsShow() const { return m_IsShow; }
    bool IsHide() const { return !m_IsShow; }
    bool IsFocus() const { return m_IsFocus; }
    int ShowOrder() const { return m_ShowOrder; }
    void SetShowOrder(int showOrder) { m_ShowOrder = showOrder; }

    // Whether this screen pauses the game while it is shown.
    virtual bool IS_PAUSE_GAME() const { return true; }
    // Registers the screen in the pool under its own run-time class.
    virtual void LocateScreen();
    virtual void Show();
    virtual void Hide();
    virtual void LostFocus();
    virtual void HaveFocus();
    // Shows or hides at once, firing the three events of that way whatever the state was.
    virtual void SetActive(bool isActive);

    void TestShow() { Show(); }
    void TestHide() { Hide(); }

    BOOST_DESCRIBE_CLASS(ScreenUI, (),
                         (isHideAllOtherScreen, listHideHaveEffect, listHideNoEffect, onShow, onHide,
                          onShowDone, onHideDone, onHaveFocus, onLostFocus, TestShow, TestHide),
                         (), ())

protected:
    // Removes every click listener of the button; a hide-on-click button first switches itself
    // off; then `action` runs. Nothing for a missing button.
    void SetEvent(Engine::Button* button, std::function<void()> action);
    void SetEvent(const Engine::Ref<Engine::Button>& button, std::function<void()> action) {
        SetEvent(button.Get(), std::move(action));
    }
    bool IsHideOnClick(const Engine::Button* button) const;

    std::vector<Engine::Ref<Engine::Button>> listButtonHideOnClick;
    bool m_IsShow = false;
    bool m_IsFocus = false;
    int m_ShowOrder = 0;
};

} // namespace Tovik
