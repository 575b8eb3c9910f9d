/*
 * Shows and hides a popup by scaling its main panel between zero and full size. Show and Hide each
 * kill the running panel tween by its tag, set the flags, then start a new tween or finish at
 * once. The done event comes from the tween's completion, or straight from the call when there is
 * no animation or no panel.
 */
#include "ui/BasePopup.h"

#include "engine/core/Debug.h"
#include "engine/time/TweenManager.h"
#include "engine/ui/AspectRatioFitter.h"

namespace Tovik {

std::string BasePopup::TweenId() const {
    return "Anim" + std::to_string(gameObject().GetInstanceID());
}

void BasePopup::Awake() {
    SetEvent(btnClose, [self = Engine::Ref<BasePopup>(this)] {
        if (self) {
            self->OnHideClick();
        }
    });
}

void BasePopup::OnHideClick() {
    Hide();
}

void BasePopup::Show() {
    Engine::Tweens::Kill(TweenId());
    m_IsShow = true;
    m_IsFocus = true;
    gameObject().SetActive(true);
    if (Engine::GameObject* backdrop = blackPanel.Get()) {
        backdrop->SetActive(isShowBlackPanel);
    } else {
        Engine::Debug::LogError("BasePopup " + gameObject().Path() + ": blackPanel is not set");
    }
    Engine::GameObject* panel = mainPanel.Get();
    if (!panel) {
        // Shown without its panel animation, so whoever waits for onShowDone still hears of it.
        Engine::Debug::LogError("BasePopup " + gameObject().Path() + ": mainPanel is not set");
    } else {
        // A hide cut short leaves the panel part-scaled, so it goes back to full size before the
        // fitter works on it.
        panel->transform().SetLocalScale(Engine::Vector3::One());
        if (auto* fitter = panel->GetComponent<Engine::AspectRatioFitter>()) {
            fitter->UpdateRect();
        }
    }
    if (isHaveAnim && panel) {
        // Read after the fitter has run, so the tween ends on the scale the panel has by then.
        const Engine::Vector3 target = panel->transform().localScale();
        panel->transform().SetLocalScale(Engine::Vector3::Zero());
        Engine::Tweens::Scale(*panel, target, TWEEN_TIME)
            .SetEase(Engine::Ease::OutBack)
            .SetId(TweenId())
            .OnComplete([self = Engine::Ref<BasePopup>(this)] {
                if (self) {
                    self->onShowDone.Invoke();
                }
            });
    } else {
        onShowDone.Invoke();
    }
    onShow.Invoke();
    onHaveFocus.Invoke(true);
}

void BasePopup::Hide() {
    Engine::Tweens::Kill(TweenId());
    m_IsShow = false;
    m_IsFocus = false;
    Engine::GameObject* panel = mainPanel.Get();
    if (!panel) {
        Engine::Debug::LogError("BasePopup " + gameObject().Path() + ": mainPanel is not set");
    }
    if (isHaveAnim && panel) {
        Engine::Tweens::Scale(*panel, Engine::Vector3::Zero(), TWEEN_TIME)
            .SetEase(Engine::Ease::InBack)
            .SetId(TweenId())
            .OnComplete([self = Engine::Ref<BasePopup>(this)] {
                if (self) {
                    // The object stays on until the shrink ends, though IsShow has been false
                    // since the call.
                    self->gameObject().SetActive(false);
                    self->onHideDone.Invoke();
                }
            });
    } else {
        // Here onHideDone fires before onHide; with the animation it follows about half a second
        // later.
        gameObject().SetActive(false);
        onHideDone.Invoke();
    }
    onHide.Invoke();
    onLostFocus.Invoke(true);
}

void BasePopup::OnDestroy() {
    Engine::Tweens::Kill(TweenId());
}

} // namespace Tovik
