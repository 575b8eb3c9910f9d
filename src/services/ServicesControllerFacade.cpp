// The hub's ad pacing and analytics facade.
#include "data/IDataService.h"
#include "data/NumberText.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/Time.h"
#include "engine/ui/CanvasScaler.h"
#include "framework/Pool.h"
#include "services/AdPacing.h"
#include "services/EventCountModule.h"
#include "services/RetentionModule.h"
#include "services/ServiceData.h"
#include "services/ServicesController.h"
#include "services/ads/BannerAds.h"
#include "services/ads/IAdsService.h"
#include "services/analytics/AnalyticEvent.h"
#include "services/analytics/IAnalyticEvent.h"
#include "services/online/ITimeServer.h"

#include <cmath>
#include <exception>

namespace Tovik {

namespace {
// Every pacing call in this file takes its clock from here, so cool-downs are started and compared
// on one time base, as float seconds.
float RealNow() {
    return static_cast<float>(Engine::Time::RealtimeSinceStartup());
}
} // namespace

void ServicesController::PushEvent(const TrackingEvent::AnalyticEvent& evt) {
    std::string name = evt.Name();
    float value = evt.GetValue();
    PushEvent(name, value, evt.GetParams());
}

// Init comes first because m_EventCount and m_Retention are dereferenced unchecked. The sinks are
// then asked to flush their cached events before they get the new one. A parameter map passed in
// is written to in place, so the caller's own object gains count, Dx and Dy; with null a fresh map
// is made.
void ServicesController::PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) {
    Init();
    PushCachedEvents();
    if (!param) {
        param = std::make_shared<AnalyticParams>();
    }
    AnalyticParams& map = *param;
    // The count is raised before the custom parameters run, so an event that is dropped below has
    // still used up a number.
    map["count"] = m_EventCount->IncreaseCount(eventName);
    map["Dx"] = m_Retention->GetCountDate();
    map["Dy"] = m_Retention->GetCountDay();
    // Custom parameters are merged last and win over equal keys: a custom "count" would replace
    // the one set above. An event with no entry, or with an empty function, goes out with the
    // standard keys alone.
    if (m_ServiceData && m_ServiceData->dictCustomParams) {
        auto& custom = *m_ServiceData->dictCustomParams;
        if (auto it = custom.find(eventName); it != custom.end() && it->second) {
            try {
                AnalyticParams extra = it->second();
                for (auto& entry : extra) {
                    map[entry.key()] = std::move(entry.value());
                }
            } catch (const std::exception& e) {
                Engine::Debug::LogError("PushEvent " + eventName + ": the custom parameters failed (" +
                                        e.what() + "); the event was not pushed");
                // Leaving here drops the event for every sink, so none receives it with half of
                // its parameters.
                return;
            } catch (...) {
                Engine::Debug::LogError("PushEvent " + eventName +
                                        ": the custom parameters failed; the event was not pushed");
                return;
            }
        }
    }
    // All sinks share the same map object, so a sink that changes it changes what the later ones
    // see.
    for (auto& sink : m_ListAnalytics) {
        sink->PushEvent(eventName, value, param);
    }
}

void ServicesController::PushCachedEvents() {
    for (auto& sink : m_ListAnalytics) {
        sink->PushCachedEvents();
    }
}

void ServicesController::SetUserProperty(const std::string& name, const std::string& property) {
    for (auto& sink : m_ListAnalytics) {
        sink->SetUserProperty(name, property);
    }
}

bool ServicesController::IsCanShowFullAds() {
    // Before the start-up no source is bound: that is "nothing loaded".
    return m_Ads && m_Ads->IsLoaded(AdsEnum::INTERSTITIAL);
}

// The returned function holds a bare pointer to the hub, so it must be used while the hub is
// alive. The callers here create it right after checking the hub and hand it straight to m_Pacing.
// Passing nullptr makes PushEvent build a new map for each name.
AdPacing::Push ServicesController::PushByName() {
    return [this](std::string_view name) { PushEvent(std::string(name), 1, nullptr); };
}

// On each path closeCallback comes last. canShowCallback runs only after an ad was shown
// successfully, cantShowCallback when none could be. With ads switched off or in the editor only
// closeCallback runs, and the pacing is left untouched.
void ServicesController::ShowFullAds(std::function<void()> closeCallback,
                                     std::function<void()> canShowCallback,
                                     std::function<void()> cantShowCallback) {
    Init();
    if (Config().IsNoAds || Engine::Application::IsEditor() || m_ServiceData->isNoAds) {
        Engine::Debug::Log("show full ads");
        SafeInvoke(closeCallback);
        return;
    }
    if (!m_Ads) {
        Engine::Debug::LogWarning("ShowFullAds before the services started: no interstitial loaded");
        SafeInvoke(cantShowCallback);
        SafeInvoke(closeCallback);
        return;
    }
    // The result may arrive after the hub is gone, so the handle is resolved inside the callback.
    // Without a hub the pacing is skipped, but the caller's callbacks still run and the game does
    // not hang waiting for them.
    Engine::Ref<ServicesController> self(this);
    m_Ads->Show(AdsEnum::INTERSTITIAL,
                [self, closeCallback = std::move(closeCallback), canShowCallback = std::move(canShowCallback),
                 cantShowCallback = std::move(cantShowCallback)](const AdsEventArgs& result) {
                    ServicesController* hub = self.Get();
                    if (result.isSuccess) {
                        if (hub) {
                            // The pacing is updated before the callbacks, so game code that asks
                            // for another ad from inside them meets the new state.
                            hub->m_Pacing.OnInterstitialShown(RealNow(), *hub->m_EventCount, hub->PushByName());
                        }
                        SafeInvoke(canShowCallback);
                    } else {
                        SafeInvoke(cantShowCallback);
                    }
                    SafeInvoke(closeCallback);
                });
}

// The cool-down is tested first; the ad source is asked about a loaded interstitial only once it
// is over.
bool ServicesController::IsCanShowFullAdsWithTime(float timeCondition) {
    return m_Pacing.IsCoolDownOver(timeCondition, RealNow()) && IsCanShowFullAds();
}

// True means that the request was passed to ShowFullAds, not that an ad appeared. A failed show
// reaches the caller only through closeCallback, since no cantShow callback is handed on. When it
// is not yet time, closeCallback runs before this returns false.
bool ServicesController::ShowFullAdsWithTime(float timeCondition, std::function<void()> closeCallback,
                                             std::function<void()> canShowCallback) {
    Init();
    const bool isNoAds = Config().IsNoAds || m_ServiceData->isNoAds;
    if (m_Pacing.StepWithTime(isNoAds, timeCondition, RealNow()) == AdPacing::InterstitialStep::Show) {
        ShowFullAds(std::move(closeCallback), std::move(canShowCallback), nullptr);
        return true;
    }
    SafeInvoke(closeCallback);
    return false;
}

// closeCallback stands for a reward ad watched to its end, skipCallback for one that was skipped,
// failed or was not available. Callers should grant the reward in closeCallback only.
void ServicesController::ShowRewardAds(std::function<void()> closeCallback,
                                       std::function<void()> skipCallback, bool isResetInterCD) {
    Init();
    Engine::Ref<ServiceData> record = Pool::Get<ServiceData>();
    // The test is on isNoAdsReward, not isNoAds, so ActiveNoAds by itself does not let the player
    // past reward ads.
    if (Engine::Application::IsEditor() || Config().IsNoAds || record->isNoAdsReward) {
        SafeInvoke(closeCallback);
        return;
    }
    Engine::Debug::Log("Show reward ads");
    // A missing ad source counts as "not loaded". The Show branch dereferences m_Ads without a
    // check, so StepReward must answer Show only when its second argument is true.
    const AdPacing::RewardStep step =
        AdPacing::StepReward(false, m_Ads && m_Ads->IsLoaded(AdsEnum::REWARD), record->isInterFallbackForReward);
    if (step == AdPacing::RewardStep::Show) {
        Engine::Ref<ServicesController> self(this);
        m_Ads->Show(AdsEnum::REWARD, [self, isResetInterCD, closeCallback = std::move(closeCallback),
                                      skipCallback = std::move(skipCallback)](const AdsEventArgs& result) {
            ServicesController* hub = self.Get();
            // A successful show counts for the pacing even if the player skipped it: with
            // isSuccess and isSkip both set, OnRewardShown runs and then skipCallback.
            if (result.isSuccess && hub) {
                hub->m_Pacing.OnRewardShown(RealNow(), isResetInterCD, *hub->m_EventCount, hub->PushByName());
            }
            if (!result.isSuccess || result.isSkip) {
                SafeInvoke(skipCallback);
            } else {
                SafeInvoke(closeCallback);
            }
        });
        return;
    }
    if (step == AdPacing::RewardStep::InterstitialFallback) {
        // closeCallback goes into the canShow slot and skipCallback into the cantShow slot: an
        // interstitial that was shown counts as a finished reward ad, one that failed as a skipped
        // one.
        ShowFullAds(nullptr, std::move(closeCallback), std::move(skipCallback));
        return;
    }
    SafeInvoke(skipCallback);
}

void ServicesController::ResetTimeShowFullAds() {
    m_Pacing.Restart(RealNow());
}

// In the editor a flag on the hub gives the answer, without asking the ad source.
bool ServicesController::IsRewardLoaded() {
    if (Engine::Application::IsEditor()) {
        return m_IsRewardLoaded;
    }
    return m_Ads && m_Ads->IsLoaded(AdsEnum::REWARD);
}

// Reports the configuration's flag alone; the player's own isNoAds is not looked at.
bool ServicesController::IsConfigNoAds() {
    // The asset holds keys and ids of outside services: its name only.
    Engine::Debug::Log("config:" + (config ? config.Name() : std::string("none")));
    return Config().IsNoAds;
}

// The flag must be set before the banner call, because SetActiveBanner reads it. ActiveNoAds(true)
// hides the banner; ActiveNoAds(false) asks to show it, which passes only because isNoAds is
// already false by then.
void ServicesController::ActiveNoAds(bool isActive) {
    Init();
    m_ServiceData->isNoAds = isActive;
    SaveData();
    SetActiveBanner(AdsEnum::BANNER_TOP, !isActive);
}

// The position argument is not read: showing and hiding both act on the bottom banner.
void ServicesController::SetActiveBanner(AdsEnum, bool isActive) {
    Init();
    // Only a request to show is refused. Hiding goes through even without ads, or a banner already
    // on screen would stay.
    if (m_ServiceData->isNoAds && isActive) {
        return;
    }
    if (!m_Ads) {
        return;
    }
    if (isActive) {
        m_Ads->Show(AdsEnum::BANNER_BOTTOM, nullptr);
    } else {
        m_Ads->Hide(AdsEnum::BANNER_BOTTOM);
    }
}

void ServicesController::ShowWhiteBanner() {
    const std::filesystem::path resource = Engine::Assets::Root() / "resources" / "CanvasBanner.json";
    Engine::Scene* scene = nullptr;
    try {
        scene = &Engine::SceneLoader::LoadFile(resource);
    } catch (const Engine::SceneLoadError& e) {
        Engine::Debug::LogError(std::string("ShowWhiteBanner: ") + e.what());
        return;
    }
    Engine::CanvasScaler* scaler = nullptr;
    BannerAds* banner = nullptr;
    // The scaler and the banner may sit under different roots, so the search covers all of them
    // and keeps the first of each kind.
    for (const auto& root : scene->RootObjects()) {
        if (!scaler) {
            scaler = root->GetComponentInChildren<Engine::CanvasScaler>(true);
        }
        if (!banner) {
            banner = root->GetComponentInChildren<BannerAds>(true);
        }
    }
    if (!scaler || !banner) {
        Engine::Debug::LogError("ShowWhiteBanner: " + resource.string() +
                                " needs a CanvasScaler and a BannerAds");
        return;
    }
    banner->SetBannerHeight(GetBannerHeight(*scaler));
}

float ServicesController::GetBannerHeight(const Engine::CanvasScaler& scaler) {
    return GetBannerHeight(scaler.gameObject().transform().localScale().y);
}

// The result is f * (safeY + h / s). With h = 100, s = 2 and safeY = 20 it is 70 on a 1080 x 1920
// screen; at 1000 x 2200 the ratio is 2.2, f becomes 1.2 and the result 84. Without an ad source h
// is 0 and only the safe-area part remains.
float ServicesController::GetBannerHeight(float scalerScaleY) {
    float h = m_Ads ? m_Ads->GetBannerHeight() : 0.0f;
    float s = scalerScaleY;
    Engine::Debug::Log("m_Ads.GetBannerHeight() : " + NumberText::Format(h));
    Engine::Debug::Log("vantelScale: " + NumberText::Format(s));
    // A scale of 0 or NaN would make the height infinite or NaN, and an infinite scale would wipe
    // out h.
    if (s == 0 || !std::isfinite(s)) {
        Engine::Debug::LogWarning("GetBannerHeight: the canvas scale is 0; using 1");
        s = 1;
    }
    const Engine::ScreenInfo& screen = Engine::Application::Screen();
    float f = 1;
    if (screen.width <= 0) {
        Engine::Debug::LogWarning("GetBannerHeight: the screen width is 0; using the factor 1");
    } else {
        const std::string& model = Engine::Application::DeviceModel();
        // The ratio must exceed 2: a 1000 x 2000 screen still gets the factor 1. The three device
        // models named below keep 1 whatever their ratio.
        bool tall = static_cast<float>(screen.height) / static_cast<float>(screen.width) > 2.0f;
        if (tall && model != "iPhone10,3" && model != "iPhone10,6" && model != "iPhone11,2") {
            f = 1.2f;
        }
    }
    return f * (screen.safeY + h / s);
}

// The answer may come after the hub is gone; it is then dropped.
void ServicesController::RequestTimeServer() {
    Init();
    Engine::Ref<ServicesController> self(this);
    m_TimeServer->RequestTimeNow([self](bool success) {
        if (ServicesController* hub = self.Get()) {
            hub->OnTimeAnswer(success);
        }
    });
}

// The remote value says "enabled" and the setter takes "disabled", hence the negation. A key the
// remote data lacks falls back to true and so leaves the analytics on. If the setting, the
// analytics or the remote data is absent, the present state stays.
void ServicesController::SetPushCustomEventFirebase() {
    const ServicesConfig& cfg = Config();
    if (cfg.remoteCustomEventFirebase && m_FirebaseAnalytic && m_DataRemote) {
        m_FirebaseAnalytic->SetIsDisable(
            !m_DataRemote->GetBool(cfg.remoteCustomEventFirebase->keyName, true));
    }
}

int ServicesController::GetMilestone(int number) {
    return AdPacing::GetMilestone(number);
}

bool ServicesController::IsInterMilestone(int count) {
    return AdPacing::IsInterMilestone(count);
}

bool ServicesController::IsRewardMilestone(int count) {
    return AdPacing::IsRewardMilestone(count);
}

} // namespace Tovik
