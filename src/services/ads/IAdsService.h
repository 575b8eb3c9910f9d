#pragma once
// One ad source: loads, shows, hides and reports on the four placements. Main thread only;
// every outcome callback is called at most once, on the main thread, on a later frame.
#include "services/ads/AdsEnum.h"
#include "services/ads/AdsEventArgs.h"

#include <functional>
#include <string>

namespace Tovik {

class IAdsService {
public:
    virtual ~IAdsService() = default;

    // Identifies the source's unit for the placement; empty when it has none.
    virtual std::string GetInfo(AdsEnum adsType) = 0;
    virtual bool IsAcceptGDPR() = 0;
    virtual void Load(AdsEnum adsType, AdsCallback loadCallback) = 0;
    virtual void Show(AdsEnum adsType, AdsCallback showCallback) = 0;
    virtual void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) = 0;
    virtual bool IsLoaded(AdsEnum adsType) = 0;
    virtual void Hide(AdsEnum adsType) = 0;
    virtual double GetEcpm(AdsEnum adsType) = 0;
    // In screen pixels.
    virtual float GetBannerHeight() = 0;
    // The source's text form, for the start-up log line.
    virtual std::string ToString() const = 0;
};

} // namespace Tovik
