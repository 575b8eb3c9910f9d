#pragma once
// The services configuration asset (assets/config/*.json, named by the hub's scene field).
// It holds ad unit identifiers, app ids and a secret key of outside services: log its asset
// name, never its contents. Main thread only.
#include "services/abtest/ABTestConfig.h"
#include "services/abtest/RemoteConfigData.h"
#include "services/ads/AdsConfig.h"
#include "services/missions/DailyMissionConfig.h"
#include "services/analytics/AdjustAnalyticEventConfig.h"

#include <boost/describe/class.hpp>

#include <optional>
#include <string>
#include <vector>

class ServicesConfig {
public:
    struct PlatformConfig {
        std::string androidID;
        std::string iosID;
        BOOST_DESCRIBE_CLASS(PlatformConfig, (), (androidID, iosID), (), ())
    };

    std::string projectChecklistUrl;
    int bundleVersion = 0;
    std::vector<ABTestConfig> abTestConfigs;
    bool IsTestNoAnalytic = false;
    std::vector<DailyMissionConfig> dailyMissionConfigs;
    bool IsNoAds = false;
    bool IsEditorAdsLoaded = false;
    Tovik::AdsConfig AppodealConfig;
    std::vector<Tovik::EcpmAdConfig> EcpmAds;
    Tovik::AdsConfig ApplovinConfig;
    Tovik::AdsConfig IronSourceConfig;
    Tovik::OguryAdsConfig OguryConfig;
    std::string DtaAppId;
    std::string SecretKey;
    bool IsLoginOldNick = false;
    PlatformConfig kochavaConfig;
    PlatformConfig adjustConfig;
    AdjustAnalyticEventConfig adjustEventConfig;
    std::optional<Tovik::RemoteConfigData> remoteCustomEventFirebase;
    bool isTestRemoteConfig = false;
    std::optional<std::vector<Tovik::RemoteConfigData>> remoteConfigs;
    std::string firebaseSDKVersion;
    std::string firebaseRemoteSDKVersion;
    std::string GDPR_KEY = "Gdpr";

    // The authored waterfall when there is one; otherwise EcpmAds itself, sorted in place by
    // falling eCPM once, and answered from then on.
    std::vector<Tovik::EcpmAdConfig>& GetEcpmAdsWaterfall();
    // remoteConfigs, created when missing, with remoteCustomEventFirebase appended once.
    std::vector<Tovik::RemoteConfigData>& GetRemoteConfigs();

private:
    std::vector<Tovik::EcpmAdConfig> EcpmAdsWaterfall;
    // Set once EcpmAds has become the waterfall.
    bool m_IsWaterfallEcpmAds = false;

    BOOST_DESCRIBE_CLASS(ServicesConfig, (),
                         (projectChecklistUrl, bundleVersion, abTestConfigs, IsTestNoAnalytic,
                          dailyMissionConfigs, IsNoAds, IsEditorAdsLoaded, AppodealConfig, EcpmAds,
                          ApplovinConfig, IronSourceConfig, OguryConfig, DtaAppId, SecretKey, IsLoginOldNick,
                          kochavaConfig, adjustConfig, adjustEventConfig, remoteCustomEventFirebase,
                          isTestRemoteConfig, remoteConfigs, firebaseSDKVersion, firebaseRemoteSDKVersion,
                          GDPR_KEY),
                         (), (EcpmAdsWaterfall))
};
