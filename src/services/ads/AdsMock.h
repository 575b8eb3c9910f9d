#pragma once
// The ad source of local builds. It answers as a source would, through the main-thread
// dispatcher, and appends each load, show (or failed show, "show_failed"), hide and click-action
// set-up as one JSON line marked as the mock to "ads_events.jsonl" in the data folder. Where the
// scene has an AdStandIn, an interstitial or rewarded show covers the screen with it for a few
// seconds and reports when it closes, and the banner is its labelled strip. Main thread only.
#include "services/ads/IAdsService.h"

#include <filesystem>
#include <string_view>

namespace Tovik {

class AdsMock final : public IAdsService {
public:
    static constexpr std::string_view EVENT_FILE_NAME = "ads_events.jsonl";

    explicit AdsMock(bool isTestLoaded) : m_IsTestLoaded(isTestLoaded) {}

    std::string GetInfo(AdsEnum) override { return "AdsMock"; }
    bool IsAcceptGDPR() override { return true; }
    // DONE when built loaded, FAIL otherwise (or as a debug-menu fault says: never, or only
    // after a delay; see ServiceFaults).
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    // DONE_NO_SKIP, loaded or not (after the stand-in closes, when there is one); FAIL at once
    // while the show fault is on.
    void Show(AdsEnum adsType, AdsCallback showCallback) override;
    void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) override;
    bool IsLoaded(AdsEnum) override { return IsFilled(); }
    void Hide(AdsEnum adsType) override;
    double GetEcpm(AdsEnum) override { return 0; }
    // A banner 50 density-independent pixels high.
    float GetBannerHeight() override;
    std::string ToString() const override { return "Tovik.AdsMock"; }

    static std::filesystem::path EventFilePath();

private:
    // `loaded`: whether an ad was on hand; the fill state unless said.
    void Record(std::string_view kind, AdsEnum adsType) const;
    void Record(std::string_view kind, AdsEnum adsType, bool loaded) const;
    bool IsFilled() const;

    bool m_IsTestLoaded;
};

} // namespace Tovik
