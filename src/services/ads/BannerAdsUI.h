#pragma once
// A placeholder image in the interface's banner area. Main thread only.
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/BaseBehaviour.h"

namespace Tovik {

class BannerAdsUI : public BaseBehaviour {
public:
    // Each looked up once on this object.
    Engine::Ref<Engine::RectTransform> RectTrans() { return SingleGet<Engine::RectTransform>(); }
    Engine::Ref<Engine::Image> Image() { return SingleGet<Engine::Image>(); }
    void Start() override {}
};

} // namespace Tovik
