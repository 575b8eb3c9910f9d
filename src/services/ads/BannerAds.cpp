#include "services/ads/BannerAds.h"

#include "engine/GameObject.h"

void BannerAds::SetBannerHeight(float height) {
    if (!m_RectTrans) {
        m_RectTrans = Engine::Ref<Engine::RectTransform>(gameObject().GetComponent<Engine::RectTransform>());
    }
    if (Engine::RectTransform* rect = m_RectTrans.Get()) {
        rect->sizeDelta = {rect->sizeDelta.x, height};
    }
}
