/*
 * Switches an object on or off, at once or through a canvas-group fade, and reports the end
 * through a callback. DoShowHide stops earlier fades, picks the component for the wanted action
 * and hands over to Run; with no such component it switches the object itself. Fades are found
 * again by a tag made of action and object, which is how a later call can stop them.
 */
#include "ui/EffectUI.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guarded.h"
#include "engine/time/TweenManager.h"
#include "engine/ui/CanvasGroup.h"

namespace Tovik {

std::string EffectUI::IdFor(ActionType action, const Engine::GameObject& obj) {
    // For instance number 42 the tags are "EffectUI_SHOW42" and "EffectUI_HIDE42", so either
    // direction can be stopped without looking up its component.
    return std::string("EffectUI_") + (action == ActionType::SHOW ? "SHOW" : "HIDE") +
           std::to_string(obj.GetInstanceID());
}

std::string EffectUI::EffectId() const {
    return IdFor(action, gameObject());
}

void EffectUI::KillEffects(const Engine::GameObject& obj) {
    Engine::Tweens::Kill(IdFor(ActionType::SHOW, obj));
    Engine::Tweens::Kill(IdFor(ActionType::HIDE, obj));
}

void EffectUI::RestoreOpacity(Engine::GameObject& obj) {
    auto* group = obj.GetComponent<Engine::CanvasGroup>();
    if (!group) {
        return;
    }
    // The fade may belong to either action: a finished hide fade leaves the opacity at 0, and an
    // instant show would then be invisible.
    for (const EffectUI* e : obj.GetComponents<EffectUI>()) {
        if (e->effect == EffectType::GROUP_CANVAS_FADE) {
            group->alpha = 1.0f;
            return;
        }
    }
}

void EffectUI::DoShowHide(Engine::GameObject* obj, bool isShow, std::function<void(bool)> onDone) {
    if (!obj) {
        return;
    }
    // Whatever comes next, a fade still running from the other way must not finish later and
    // switch the object back (a show during a hide fade, or the reverse).
    KillEffects(*obj);
    const ActionType wanted = isShow ? ActionType::SHOW : ActionType::HIDE;
    EffectUI* chosen = nullptr;
    for (EffectUI* e : obj->GetComponents<EffectUI>()) {
        if (e->action == wanted) {
            chosen = e;
        }
    }
    if (chosen) {
        // Replaces the callback of an earlier run; a fade killed above never calls its own.
        chosen->onDone = std::move(onDone);
        chosen->Run(isShow);
        return;
    }
    if (isShow) {
        RestoreOpacity(*obj);
    }
    obj->SetActive(isShow);
    if (onDone) {
        onDone(isShow);
    }
}

void EffectUI::TestEffect() {
    // Drops the callback left from the last DoShowHide, which would otherwise be called again.
    onDone = nullptr;
    KillEffects(gameObject());
    Run(action == ActionType::SHOW);
}

void EffectUI::Run(bool isShow) {
    Engine::GameObject& obj = gameObject();
    auto finish = [self = Engine::Ref<EffectUI>(this), isShow] {
        if (!self) {
            return;
        }
        // Called through a copy, because the callback may start another DoShowHide on this object
        // and so replace onDone while it runs.
        std::function<void(bool)> done = self->onDone;
        if (done) {
            done(isShow);
        }
    };
    if (effect == EffectType::INSTANTLY) {
        if (isShow) {
            RestoreOpacity(obj);
        }
        obj.SetActive(isShow);
        finish();
        return;
    }
    Engine::Tweens::Kill(EffectId());
    // This applies to a hide too: an object that was off comes on, fades out and is switched off
    // at the end.
    if (!obj.activeSelf()) {
        obj.SetActive(true);
    }
    auto* group = obj.GetComponent<Engine::CanvasGroup>();
    if (!group) {
        // Nothing to fade: switch at once, so whoever waits for the end still hears of it.
        Engine::Debug::LogError("EffectUI " + obj.Path() +
                                ": a canvas-group fade needs a CanvasGroup on the object");
        obj.SetActive(isShow);
        finish();
        return;
    }
    // The fade starts from a fixed end, not from the present opacity: a hide that interrupts a
    // show at 0.4 starts at 1.
    group->alpha = isShow ? 0.0f : 1.0f;
    Engine::Sequence sequence = Engine::Tweens::NewSequence();
    sequence.Append(Engine::Tweens::Fade(*group, isShow ? 1.0f : 0.0f, time).SetEase(ease));
    sequence.SetId(EffectId())
        .SetLink(*this)
        .OnComplete([self = Engine::Ref<EffectUI>(this), isShow, finish] {
            if (!self) {
                return;
            }
            // Switched off before the callback, so the callback finds the object already hidden.
            if (!isShow) {
                self->gameObject().SetActive(false);
            }
            finish();
        });
}

void EffectUI::OnDestroy() {
    Engine::Tweens::Kill(EffectId());
}

} // namespace Tovik
