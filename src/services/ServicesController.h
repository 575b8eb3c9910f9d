#pragma once
// The services hub: binds every service interface to its implementation, runs the services'
// start-up, paces ads, enriches and fans out analytics pushes, and keeps the support log.
// It owns every service object for the whole run; others reach a service through its
// accessors and never keep it past the hub. Main thread only.
#include "engine/scene/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/net/WebRequest.h"
#include "framework/IEventBehaviour.h"
#include "services/AdPacing.h"
#include "services/ServicesConfig.h"
#include "services/ads/AdsEnum.h"
#include "services/analytics/AnalyticParams.h"

#include <boost/describe.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class CanvasScaler;
}

namespace Tovik {

class IAdsService;
class IAnalyticABTestService;
class IAnalyticEvent;
class IDataService;
class IJsonService;
class ILeaderBoardService;
class ILoginService;
class IScoreService;
class ISetUpSdkService;
class ITimeServer;
class ITimeService;
class IUserLocation;
class EventCountModule;
class RetentionModule;
class JsonDotNetModule;
struct ServiceData;

namespace TrackingEvent {
class AnalyticEvent;
}

class ServicesController : public Engine::Component,
                           public IController,
                           public IEventListener,
                           public IEventAwake,
                           public IEventStart,
                           public IEventUpdate,
                           public IEventPauseApp,
                           public IEventQuitApp {
public:
    static constexpr std::string_view SERVICE_DATA_KEY = "ServiceData";
    static constexpr std::string_view SERVICE_FIRST_TIME = "ServiceFirstTime";
    static constexpr std::string_view SERVER_URL_KEY = "ServerUrl";
    static constexpr std::string_view USER_IDFA = "UserIDFA";
    static constexpr std::string_view TRACKING_PATH = "/sendAnalyticEvent.php";

    ServicesController();
    ~ServicesController() override;

    // Scene data: the services configuration asset.
    Engine::AssetRef<ServicesConfig> config;

    // --- Binding and start-up ---
    void LocateController() override;
    bool IsActive() override;
    void Init();
    void InitBindingInjection();
    void InitServices();
    void InitAdsAfterGDPR(bool isAcceptConsent, bool isAlowAppTracking);
    void InitSDKAfterATT(bool isHaveIDFA);
    void RaiseInitEvent(std::string_view sEvent);
    void SetUpAbTest(const ABTestConfig& abTest, int versionCode);
    void RequestUserIdfa();
    void SendATTAnalytic(const std::string& eventName);

    void BehaviourAwake() override;
    void BehaviourStart() override;
    void BehaviourUpdate(float deltaTime) override;
    void BehaviourPauseApp(bool isPause) override;
    void BehaviourQuitApp() override;
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;

    // Accessors: each binds first. The ones bound at start-up answer null before the creation step.
    IJsonService* Json();
    ITimeService* Time();
    IDataService* DataNormal();
    IDataService* DataSecure();
    IDataService* DataRemote();
    IUserLocation* Location();
    ITimeServer* TimeServer();
    IAdsService* Ads();
    ILoginService* Login();
    ILeaderBoardService* LeaderBoard();
    IScoreService* Score();
    IAnalyticABTestService* ABTest();
    // The bound configuration; an empty one when the scene names none.
    ServicesConfig& Config();

    // --- Ad pacing and analytics ---
    void PushEvent(const TrackingEvent::AnalyticEvent& evt);
    // param may be null; it is filled in place and handed to every sink.
    void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param);
    void PushCachedEvents();
    void SetUserProperty(const std::string& name, const std::string& property);
    bool IsCanShowFullAds();
    void ShowFullAds(std::function<void()> closeCallback, std::function<void()> canShowCallback,
                     std::function<void()> cantShowCallback);
    bool IsCanShowFullAdsWithTime(float timeCondition);
    bool ShowFullAdsWithTime(float timeCondition, std::function<void()> closeCallback,
                             std::function<void()> canShowCallback);
    void ShowRewardAds(std::function<void()> closeCallback, std::function<void()> skipCallback,
                       bool isResetInterCD);
    void ResetTimeShowFullAds();
    bool IsRewardLoaded();
    bool IsConfigNoAds();
    void ActiveNoAds(bool isActive);
    void SetActiveBanner(AdsEnum bannerType, bool isActive);
    // An instance of the "CanvasBanner" resource (assets/resources/CanvasBanner.json), its
    // banner area as high as the banner.
    void ShowWhiteBanner();
    // The banner height in canvas units for the canvas of this screen scaler.
    float GetBannerHeight(const Engine::CanvasScaler& scaler);
    // The same for a scaler whose transform has this vertical scale.
    float GetBannerHeight(float scalerScaleY);
    void RequestTimeServer();
    void SetPushCustomEventFirebase();
    static int GetMilestone(int number);
    static bool IsInterMilestone(int count);
    static bool IsRewardMilestone(int count);
    void SaveData();

    // --- Support log and mail ---
    // False when the file could not be written (the previous one then stays).
    bool SaveLogToFile();
    void SendEmail();

    // --- Utilities ---
    static int GetIntDeviceVerion(const std::string& version);
    static std::string MyEscapeURL(const std::string& url);
    static void DoActionIfNotNull(const void* obj, const std::function<void()>& action);
    static void SafeInvoke(const std::function<void()>& action);
    void OpenAppSetingIos() {}

    // --- State for tests and tools ---
    const std::string& UserIDFA() const { return m_UserIDFA; }
    float LastFullAdsTime() const { return m_Pacing.LastFullAdsTime(); }
    bool IsNewInstall() const { return m_IsNewInstall; }
    bool IsInitAwake() const { return isInitAwake; }
    bool IsInitialized() const { return isInit; }
    const std::vector<std::string>& QueuedInitEvents() const { return m_InitEvents; }
    ISetUpSdkService* SetUpFacebook() const { return m_SetUpFacebook.get(); }
    const std::vector<std::unique_ptr<IAnalyticEvent>>& Analytics() const { return m_ListAnalytics; }
    Engine::Ref<ServiceData> GetServiceData() const { return m_ServiceData; }
    // Replaces the ad source (a test's, or a network source built by the game).
    void SetAdsService(std::shared_ptr<IAdsService> ads);
    // Replaces the sinks (a test's recorders).
    void SetAnalytics(std::vector<std::unique_ptr<IAnalyticEvent>> sinks);
    // log.txt in the persistent data folder.
    static std::filesystem::path LogFilePath();
    // The text SaveLogToFile writes.
    std::string BuildLogText();
    // The mail SendEmail composes, without composing it.
    std::string EmailSubject() const;
    std::string EmailBody() const;

private:
    Engine::Routine OneSecondTick();
    Engine::Routine AdsLoadingLoop();
    Engine::Routine PostTrackingForm(std::string url, Engine::WebRequest::Fields fields);
    void OnTimeAnswer(bool success);
    void BindServiceData();
    AdPacing::Push PushByName();

    // Owned by the pool, as every data record.
    Engine::Ref<ServiceData> m_ServiceData;
    bool m_IsRewardLoaded = false;
    bool isInit = false;
    bool isInitAllServices = false;
    bool isInitAwake = false;
    // The interstitial cool-down (lastFullAdsTime) and the pacing decisions.
    AdPacing m_Pacing;
    bool m_IsNewInstall = true;
    bool m_IsInitializing = true;
    std::vector<std::string> m_InitEvents;
    std::unique_ptr<EventCountModule> m_EventCount;
    std::unique_ptr<RetentionModule> m_Retention;
    IAnalyticEvent* m_FirebaseAnalytic = nullptr;
    std::string m_UserIDFA;
    std::unique_ptr<ISetUpSdkService> m_SetUpFacebook;
    std::unique_ptr<ISetUpSdkService> m_SetUpFirebase;
    std::unique_ptr<IDataService> m_DataNormal;
    std::unique_ptr<IDataService> m_DataSecure;
    IDataService* m_DataRemote = nullptr;
    std::unique_ptr<JsonDotNetModule> m_Json;
    std::unique_ptr<ITimeService> m_Time;
    std::unique_ptr<ITimeServer> m_TimeServer;
    std::shared_ptr<IAdsService> m_Ads;
    std::unique_ptr<ILeaderBoardService> m_LeaderBoard;
    std::unique_ptr<IScoreService> m_Score;
    std::unique_ptr<IUserLocation> m_Location;
    std::unique_ptr<IAnalyticABTestService> m_ABTest;
    std::vector<std::unique_ptr<IAnalyticEvent>> m_ListAnalytics;
    std::unique_ptr<ILoginService> m_Login;
    // Services replaced by a second binding stay alive: the ones bound at start-up refer to them.
    std::vector<std::shared_ptr<void>> m_Retired;

    BOOST_DESCRIBE_CLASS(ServicesController, (), (config), (), ())
};

} // namespace Tovik
