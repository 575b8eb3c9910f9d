/*
 * Writes a given height into the rectangle of its own object.
 */
#include "services/ads/BannerAds.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"

void BannerAds::SetBannerHeight(float height) {
    // An empty reference is looked up again on each call, so a rectangle added later is still
    // found.
    if (!m_RectTrans) {
        m_RectTrans = Engine::Ref<Engine::RectTransform>(gameObject().GetComponent<Engine::RectTransform>());
    }
    Engine::RectTransform* rect = m_RectTrans.Get();
    if (!rect) {
        Engine::Debug::LogWarning("BannerAds: '" + gameObject().GetName() + "' has no RectTransform");
        return;
    }
    rect->sizeDelta.y = height;
}
