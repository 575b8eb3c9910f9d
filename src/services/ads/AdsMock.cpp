#include "services/ads/AdsMock.h"

#include "engine/core/Application.h"
#include "engine/time/Time.h"
#include "services/LocalStandIn.h"
#include "services/ServiceFaults.h"
#include "services/ads/AdStandIn.h"
#include "services/ads/AdsStateData.h"

namespace Tovik {

std::filesystem::path AdsMock::EventFilePath() {
    return Engine::Application::PersistentDataPath() / EVENT_FILE_NAME;
}

void AdsMock::Record(std::string_view kind, AdsEnum adsType) const {
    Record(kind, adsType, IsFilled());
}

// The line is joined by hand without JSON escaping, so kind must hold no quotes, backslashes or
// control characters. A rewarded show ends in "kind":"show","placement":"REWARD","loaded":true}.
void AdsMock::Record(std::string_view kind, AdsEnum adsType, bool loaded) const {
    std::string line = "{\"time\":\"" + LocalStandIn::UtcStamp() + "\",\"source\":\"mock\",\"kind\":\"";
    line += kind;
    line += "\",\"placement\":\"";
    line += AdsEnumName(adsType);
    line += "\",\"loaded\":";
    line += loaded ? "true" : "false";
    line += "}";
    LocalStandIn::AppendLine(EventFilePath(), line);
}

void AdsMock::Load(AdsEnum adsType, AdsCallback loadCallback) {
    Record("load", adsType);
    AdsStateData::SafeInvoke(std::move(loadCallback), IsFilled() ? AdsEventArgs::DONE : AdsEventArgs::FAIL);
}

void AdsMock::Show(AdsEnum adsType, AdsCallback showCallback) {
    if (ServiceFaults::AdsShowFails()) {
        Record("show_failed", adsType);
        AdsStateData::SafeInvoke(std::move(showCallback), AdsEventArgs::FAIL);
        return;
    }
    // A stand-in ad is on hand whatever the fill: what is shown was there to show.
    Record("show", adsType, true);
    AdStandIn* standIn = AdStandIn::Live();
    if (standIn && (adsType == AdsEnum::INTERSTITIAL || adsType == AdsEnum::REWARD)) {
        standIn->Present(adsType, AdsEventArgs::DONE_NO_SKIP, std::move(showCallback));
        return;
    }
    if (standIn) {
        standIn->SetBannerShown(true);
    }
    AdsStateData::SafeInvoke(std::move(showCallback), AdsEventArgs::DONE_NO_SKIP);
}

// Never and Late ignore m_IsTestLoaded: once the late time is reached the answer is true even for
// a mock built as not loaded.
bool AdsMock::IsFilled() const {
    switch (ServiceFaults::AdsFill()) {
    case ServiceFaults::AdFill::Never:
        return false;
    case ServiceFaults::AdFill::Late:
        return Engine::Time::RealtimeSinceStartup() >= ServiceFaults::AdsFillAt();
    case ServiceFaults::AdFill::Normal:
        break;
    }
    return m_IsTestLoaded;
}

void AdsMock::SetOnClick(AdsEnum adsType, std::function<void()>) {
    // A mock ad is never tapped: only the set-up is recorded.
    Record("set_on_click", adsType);
}

void AdsMock::Hide(AdsEnum adsType) {
    Record("hide", adsType);
    if (adsType == AdsEnum::BANNER_BOTTOM || adsType == AdsEnum::BANNER_TOP) {
        if (AdStandIn* standIn = AdStandIn::Live()) {
            standIn->SetBannerShown(false);
        }
    }
}

// One density-independent pixel is one pixel at 160 dpi, so a 320 dpi screen gives 320 / 160 * 50
// = 100 pixels.
float AdsMock::GetBannerHeight() {
    return Engine::Application::Screen().dpi / 160.0f * 50.0f;
}

} // namespace Tovik
