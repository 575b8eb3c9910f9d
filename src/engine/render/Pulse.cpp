/*
 * Swings the object's scale between rest and (1 + amount) times rest, there and back once per
 * period; disabling kills the tween first, so it cannot overwrite the restored scale.
 */
#include "engine/render/Pulse.h"

#include "engine/scene/GameObject.h"

namespace Engine {

void Pulse::OnEnable() {
    m_Rest = gameObject().transform().localScale();
    m_Running = true;
    m_Tween = Tweens::Scale(gameObject(), m_Rest * (1 + amount), period / 2)
                  .SetEase(Ease::InOutSine)
                  .SetLoops(-1, LoopType::Yoyo)
                  .SetLink(gameObject());
}

void Pulse::OnDisable() {
    if (!m_Running) {
        return;
    }
    m_Running = false;
    m_Tween.Kill();
    gameObject().transform().SetLocalScale(m_Rest);
}

} // namespace Engine
