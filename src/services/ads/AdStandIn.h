#pragma once
// What the local ad source shows in place of an ad, so a developer sees where one would be: a
// panel over the whole screen for an interstitial or a rewarded ad, saying so, with a countdown;
// it closes by itself after `seconds` of real time (or at its close button), and only then is the
// show's outcome reported. A labelled strip fills the banner area while the banner is on. While
// the panel covers the screen, onCover(true); when it goes, onCover(false). A scene carries one;
// without it the source reports at once. Main thread only.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneEvent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "services/ads/AdsEnum.h"
#include "services/ads/IAdsService.h"

#include <boost/describe.hpp>

namespace Tovik {

class AdStandIn : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> panel; // covers the screen; off until a show
    Engine::Ref<Engine::Text> message;     // what the panel stands in for
    Engine::Ref<Engine::Text> countdown;
    Engine::Ref<Engine::Button> closeButton;
    Engine::Ref<Engine::GameObject> banner;     // the labelled strip
    Engine::Ref<Engine::GameObject> bannerArea; // the interface's banner area the strip fills
    float seconds = 3;
    Engine::SceneEvent<bool> onCover;

    // The first one on an active object of the loaded scenes, or null.
    static AdStandIn* Live();

    // Covers the screen for an interstitial or rewarded ad and reports `outcome` to `done` once
    // it has closed. A show while another is on fails at once.
    void Present(AdsEnum adsType, const AdsEventArgs& outcome, AdsCallback done);
    bool IsCovering() const { return m_Done != nullptr; }
    void SetBannerShown(bool shown);
    // Ends the show now, as its close button does.
    void Close();

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(AdStandIn, (),
                         (panel, message, countdown, closeButton, banner, bannerArea, seconds, onCover), (), ())

private:
    AdsCallback m_Done;
    AdsEventArgs m_Outcome = AdsEventArgs::FAIL;
    double m_ClosesAt = 0;
    int m_Shown = -1; // the whole seconds last written on the countdown
    bool m_BannerShown = true;
};

} // namespace Tovik
