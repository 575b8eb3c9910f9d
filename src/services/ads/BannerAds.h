#pragma once
// The placeholder banner area inside the "CanvasBanner" resource: its height is the banner's.
// Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

class BannerAds : public Engine::Component {
public:
    // Sets the height of its own rectangle; the width stays.
    void SetBannerHeight(float height);

private:
    // Found on first use and kept.
    Engine::Ref<Engine::RectTransform> m_RectTrans;
};
