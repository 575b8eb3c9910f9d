#include "services/ads/AdStandIn.h"

#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "services/ads/AdsStateData.h"

#include <cmath>
#include <string>

namespace Tovik {

AdStandIn* AdStandIn::Live() {
    return Engine::FindObjectOfType<AdStandIn>();
}

void AdStandIn::Awake() {
    if (panel) {
        panel->SetActive(false);
    }
    if (Engine::Button* close = closeButton.Get()) {
        close->onClick.AddListener([self = Engine::Ref<AdStandIn>(this)] {
            if (self) {
                self->Close();
            }
        });
    }
}

void AdStandIn::Present(AdsEnum adsType, const AdsEventArgs& outcome, AdsCallback done) {
    if (IsCovering()) {
        AdsStateData::SafeInvoke(std::move(done), AdsEventArgs::FAIL);
        return;
    }
    // A callback that is empty still waits for the close: the show lasts as long either way.
    m_Done = done ? std::move(done) : [](const AdsEventArgs&) {};
    m_Outcome = outcome;
    m_ClosesAt = Engine::Time::RealtimeSinceStartup() + seconds;
    m_Shown = -1;
    if (Engine::Text* text = message.Get()) {
        text->SetText(adsType == AdsEnum::REWARD ? "Stands in for a rewarded ad: reward granted"
                                                 : "Stands in for an interstitial ad");
    }
    if (panel) {
        panel->SetActive(true);
    }
    Update();
    onCover.Invoke(true);
}

void AdStandIn::Close() {
    if (!IsCovering()) {
        return;
    }
    AdsCallback done = std::move(m_Done);
    m_Done = nullptr;
    if (panel) {
        panel->SetActive(false);
    }
    onCover.Invoke(false);
    // As a network reports it: on the main thread, on a later frame.
    AdsStateData::SafeInvoke(std::move(done), m_Outcome);
}

void AdStandIn::Update() {
    if (!IsCovering()) {
        return;
    }
    const double left = m_ClosesAt - Engine::Time::RealtimeSinceStartup();
    if (left <= 0) {
        Close();
        return;
    }
    const int whole = static_cast<int>(std::ceil(left));
    if (whole != m_Shown) {
        m_Shown = whole;
        if (Engine::Text* text = countdown.Get()) {
            text->SetText("Closes in " + std::to_string(whole));
        }
    }
}

void AdStandIn::SetBannerShown(bool shown) {
    m_BannerShown = shown;
    LateUpdate();
}

void AdStandIn::LateUpdate() {
    Engine::GameObject* strip = banner.Get();
    if (!strip) {
        return;
    }
    // The strip is where the banner area is, as high as the ads controller made it.
    Engine::GameObject* area = bannerArea.Get();
    const bool on = m_BannerShown && area && area->activeInHierarchy();
    if (strip->activeSelf() != on) {
        strip->SetActive(on);
    }
    if (!on) {
        return;
    }
    auto* from = area->GetComponent<Engine::RectTransform>();
    auto* to = strip->GetComponent<Engine::RectTransform>();
    if (from && to) {
        to->sizeDelta.y = from->sizeDelta.y;
    }
}

void AdStandIn::OnDisable() {
    // Whoever waits for the show's end (the level loop) must still hear of it.
    Close();
}

} // namespace Tovik
