#pragma once
// The placeholder banner of the white-banner canvas: its rectangle takes the banner's height.
// Main thread only.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

class BannerAds : public Engine::Component {
public:
    // Sets the rectangle's height and keeps its width.
    void SetBannerHeight(float height);

private:
    Engine::Ref<Engine::RectTransform> m_RectTrans;
};
