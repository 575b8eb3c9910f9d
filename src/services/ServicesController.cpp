// Binding, start-up, lifecycle and events of the services hub.
#include "services/ServicesController.h"

#include "data/Game.h"
#include "data/JsonDotNetModule.h"
#include "data/LocalPrefsModule.h"
#include "data/NumberText.h"
#include "data/SecureLocalPrefsModule.h"
#include "data/SecureLocalPrefsUtilModule.h"
#include "data/StringCipher.h"
#include "data/UnreadableValues.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "services/AdvertisingIdentifier.h"
#include "services/EventCountModule.h"
#include "services/RetentionModule.h"
#include "services/SaveLog.h"
#include "services/ServiceData.h"
#include "services/SetUpFacebookModule.h"
#include "services/SetUpSdkMock.h"
#include "services/abtest/AnalyticABTestModule.h"
#include "services/account/LeaderBoardMock.h"
#include "services/account/LoginMock.h"
#include "services/account/ScoreModule.h"
#include "services/account/TimeModule.h"
#include "services/ads/AdsMock.h"
#include "services/analytics/AnalyticEventMock.h"
#include "services/analytics/FBAnalyticEvent.h"
#include "services/analytics/IAnalyticEvent.h"
#include "services/online/FaultyServices.h"
#include "services/online/ITimeServer.h"
#include "services/online/IUserLocation.h"
#include "services/online/TimeServerModule.h"
#include "services/online/UserLocationIP.h"

#include <stdexcept>

namespace Tovik {

namespace {

// Initializing this constant is what runs Declare, so the address rule is in place before
// SendATTAnalytic reads the setting.
const bool s_Rules = Engine::BuildSettings::Declare("tracking_analytics.url", Engine::SettingRule::HttpAddress());
// For a development run against a local server: a check mode for this run only (the stored one
// is kept as it is), and one location request at start.
const bool s_DevRules =
    Engine::BuildSettings::Declare("time_server.check_mode",
                                   Engine::SettingRule::OneOf({"offline", "online", "mix"}).OrEmpty()) &&
    Engine::BuildSettings::Declare("location.ask_at_start", Engine::SettingRule::OneOf({"0", "1"}).OrEmpty());

// The run's check mode: the setting's when it holds one, else the stored one.
TimeCheckType CheckModeForRun(TimeCheckType stored) {
    // An unset or empty setting matches none of the three names and falls through to the stored
    // mode.
    const std::string mode = Engine::BuildSettings::GetOr("time_server.check_mode", "");
    if (mode == "offline") {
        return TimeCheckType::AllOffline;
    }
    if (mode == "online") {
        return TimeCheckType::AllOnline;
    }
    if (mode == "mix") {
        return TimeCheckType::Mix;
    }
    return stored;
}

// True for an empty text as well, since the search then finds no other character either.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// One object serves the whole process, and Config() hands it out by mutable reference: whatever is
// written to it while no asset is bound is seen by later callers too.
ServicesConfig& EmptyConfig() {
    static ServicesConfig empty;
    return empty;
}

} // namespace

ServicesController::ServicesController() = default;

// Members are destroyed in reverse order of declaration, and m_Retention and m_EventCount are
// declared ahead of the stores. Left to the default order they would outlive the stores they refer
// to, hence the explicit resets.
ServicesController::~ServicesController() {
    // The sinks and modules may refer to the stores: drop them first.
    m_ListAnalytics.clear();
    m_Retention.reset();
    m_EventCount.reset();
    m_Score.reset();
    m_ABTest.reset();
}

void ServicesController::LocateController() {
    Controllers::Add<ServicesController>(this);
}

bool ServicesController::IsActive() {
    return gameObject().activeSelf();
}

ServicesConfig& ServicesController::Config() {
    return config ? *config : EmptyConfig();
}

// The flag is set before the binding runs, because every accessor calls Init: one used while the
// modules are being built would otherwise start the binding again. Such a call gets whatever is
// bound so far.
void ServicesController::Init() {
    if (!isInit) {
        isInit = true;
        InitBindingInjection();
    }
}

void ServicesController::InitBindingInjection() {
    // A non-null m_Json is the sign of an earlier binding; on the first one there is nothing to
    // retire.
    if (m_Json) {
        // Start-up services hold references to these: keep the old ones alive.
        m_Retired.push_back(std::shared_ptr<JsonDotNetModule>(std::move(m_Json)));
        // Each pointer becomes a shared_ptr of its own type before it is stored as
        // shared_ptr<void>, so the right deleter goes with it.
        m_Retired.push_back(std::shared_ptr<IDataService>(std::move(m_DataNormal)));
        m_Retired.push_back(std::shared_ptr<IDataService>(std::move(m_DataSecure)));
        m_Retired.push_back(std::shared_ptr<ITimeServer>(std::move(m_TimeServer)));
        m_Retired.push_back(std::shared_ptr<RetentionModule>(std::move(m_Retention)));
    }
    // The order follows the constructors: the stores, the location and the time server take
    // *m_Json, and the retention module takes a store and the time server.
    m_Json = std::make_unique<JsonDotNetModule>();
    m_Time = std::make_unique<TimeModule>();
    m_DataNormal = std::make_unique<LocalPrefsModule>(*m_Json);
    if (Engine::Application::IsEditor()) {
        m_DataSecure = std::make_unique<SecureLocalPrefsUtilModule>(*m_Json);
    } else {
        m_DataSecure = std::make_unique<SecureLocalPrefsModule>(*m_Json);
    }
    // Wrapped so the debug menu's service faults reach the bound modules.
    m_Location = std::make_unique<FaultyUserLocation>(std::make_unique<UserLocationIP>(*this, *m_Json));
    m_TimeServer = std::make_unique<FaultyTimeServer>(std::make_unique<TimeServerModule>(*this, *m_Json));
    m_EventCount = std::make_unique<EventCountModule>(*m_DataNormal);
    m_Retention = std::make_unique<RetentionModule>(*m_DataNormal, *m_TimeServer);
    // Null on the first binding and left so, which keeps DataRemote() null until InitServices. On
    // a later binding it is moved to the new plain store, as it would otherwise still point to the
    // retired one.
    if (m_DataRemote) {
        m_DataRemote = m_DataNormal.get();
    }
    BindServiceData();
}

// Reads the stored record into the pool and keeps a reference to it in m_ServiceData. A record
// that cannot be read does not stop the start-up: its text is set aside and a default record takes
// its place. Only std::invalid_argument is handled this way; other exceptions reach the caller.
void ServicesController::BindServiceData() {
    ServiceData data;
    try {
        data = m_DataSecure->GetObject<ServiceData>(SERVICE_DATA_KEY, ServiceData{});
    } catch (const std::invalid_argument& e) {
        // Kept aside before the next save overwrites it; enciphered, as it was stored.
        std::filesystem::path kept = UnreadableValues::Keep(
            SERVICE_DATA_KEY, StringCipher::EncryptMarked(m_DataSecure->GetObjectJson(SERVICE_DATA_KEY)));
        Engine::Debug::LogError(
            std::string("ServicesController: the stored \"") + std::string(SERVICE_DATA_KEY) +
            "\" is not a services record (" + e.what() + "); starting from a fresh one" +
            (kept.empty() ? std::string(" (it could not be kept aside)") : "; kept in " + kept.string()));
        data = ServiceData{};
    }
    Pool::Set<ServiceData>(std::make_shared<ServiceData>(std::move(data)));
    m_ServiceData = Pool::Get<ServiceData>();
}

// Creates the services that Init leaves out, once per hub. A second InitBindingInjection does not
// repeat this step, so the score and A/B test modules go on using the stores they were given here.
void ServicesController::InitServices() {
    Init();
    if (isInitAllServices) {
        return;
    }
    isInitAllServices = true;

    // A missing key reads as true, which marks the first run. The stored flag is cleared at once,
    // while m_IsNewInstall keeps the answer for the rest of this run, where SetUpAbTest passes it
    // on.
    m_IsNewInstall = m_DataNormal->GetBool(SERVICE_FIRST_TIME, true);
    if (m_IsNewInstall) {
        m_DataNormal->SetBool(SERVICE_FIRST_TIME, false);
    }

    m_SetUpFirebase = std::make_unique<SetUpSdkMock>();
    m_SetUpFacebook = std::make_unique<SetUpFacebookModule>();
    // The result is ignored, so the event is raised whether the set-up succeeded or not. An answer
    // that comes before BehaviourStart is queued by RaiseInitEvent.
    m_SetUpFacebook->Init([this](bool) { RaiseInitEvent(EventList::Service::FACEBOOK_LOADED); });

    m_Ads = std::make_shared<AdsMock>(false);
    m_Login = std::make_unique<LoginMock>();
    m_LeaderBoard = std::make_unique<LeaderBoardMock>();
    // Built after the leaderboard because it takes a reference to it.
    m_Score = std::make_unique<ScoreModule>(*m_DataSecure, *m_LeaderBoard);
    m_ABTest = std::make_unique<AnalyticABTestModule>(*m_DataNormal);

    if (Config().IsTestNoAnalytic || Engine::Application::IsEditor()) {
        m_ListAnalytics.push_back(std::make_unique<AnalyticEventMock>());
    } else {
        m_ListAnalytics.push_back(std::make_unique<FBAnalyticEvent>());
    }
    // Remote data is served from the plain local store, so DataRemote() and DataNormal() answer
    // the same object from here on.
    m_DataRemote = m_DataNormal.get();

    InitAdsAfterGDPR(false, false);

    // The sinks are initialized ahead of the A/B tests, whose callbacks push an event and a user
    // property.
    for (auto& sink : m_ListAnalytics) {
        sink->Init();
    }
    const ServicesConfig& cfg = Config();
    for (const ABTestConfig& test : cfg.abTestConfigs) {
        SetUpAbTest(test, cfg.bundleVersion);
    }
}

// In the editor the ad source is replaced by a mock that follows the configuration, and the set-up
// ends there. Elsewhere the current source stays, gets its banner click handler, and the
// advertising id is requested.
void ServicesController::InitAdsAfterGDPR(bool, bool) {
    if (Engine::Application::IsEditor()) {
        m_Ads = std::make_shared<AdsMock>(Config().IsEditorAdsLoaded);
        // Raised directly, not through RaiseInitEvent, so it is not held back until BehaviourStart
        // even when InitServices runs from BehaviourAwake.
        EventController::RaiseEvent(EventList::Service::INIT_AD_DONE, {});
        return;
    }
    Engine::Debug::Log("Ads:" + (m_Ads ? m_Ads->ToString() : std::string("null")));
    if (m_Ads) {
        // The ad source is shared and may outlive the hub, so the handler holds a Ref and looks
        // the hub up at each click.
        Engine::Ref<ServicesController> self(this);
        m_Ads->SetOnClick(AdsEnum::BANNER_BOTTOM, [self] {
            if (ServicesController* hub = self.Get()) {
                hub->PushEvent("click_banner_ads", 1, nullptr);
            }
        });
    }
    RequestUserIdfa();
}

void ServicesController::InitSDKAfterATT(bool) {
    InitAdsAfterGDPR(false, false);
}

// Events raised during start-up wait in m_InitEvents until BehaviourStart, so that listeners set
// up meanwhile do not miss them. The name is copied into a string, since the view may not live
// that long.
void ServicesController::RaiseInitEvent(std::string_view sEvent) {
    if (m_IsInitializing) {
        m_InitEvents.emplace_back(sEvent);
        return;
    }
    EventController::RaiseEvent(sEvent, EventParam(this));
}

// Does nothing before InitServices has created the A/B test module, because Init alone does not
// create it.
void ServicesController::SetUpAbTest(const ABTestConfig& abTest, int versionCode) {
    Init();
    if (!m_ABTest) {
        return;
    }
    // Copied because the callback may run after the caller's abTest is gone.
    const std::string keyName = abTest.KeyName;
    Engine::Ref<ServicesController> self(this);
    m_ABTest->SetUpTest(abTest, versionCode, m_IsNewInstall, [self, keyName](const std::string& s) {
        ServicesController* hub = self.Get();
        if (!hub) {
            return;
        }
        Engine::Debug::Log("AB Test event:" + s);
        // A new object for each answer, since PushEvent fills the parameters in place and shares
        // them with the sinks.
        auto param = std::make_shared<AnalyticParams>();
        (*param)["version"] = s;
        hub->PushEvent(keyName, 1, param);
        hub->SetUserProperty("AB_Version", s);
    });
}

// A non-blank stored id is used as it is and no request is made. Otherwise the id arrives later
// through the callback, and until then UserIDFA() answers the blank stored value.
void ServicesController::RequestUserIdfa() {
    m_UserIDFA = Engine::PlayerPrefs::GetString(USER_IDFA, "");
    if (!IsBlank(m_UserIDFA)) {
        Engine::Debug::Log("advertisingId " + m_UserIDFA);
        return;
    }
    Engine::Ref<ServicesController> self(this);
    AdvertisingIdentifier::Request(
        [self](const std::string& id, bool trackingEnabled, const std::string& error) {
            Engine::Debug::Log("advertisingId " + id + " , " + (trackingEnabled ? "True" : "False") + " , " +
                               error);
            ServicesController* hub = self.Get();
            // A blank id, as may come with an error, leaves the present value alone.
            if (hub && !IsBlank(id)) {
                hub->m_UserIDFA = id;
            }
        });
}

void ServicesController::SendATTAnalytic(const std::string& eventName) {
    Engine::WebRequest::Fields fields = {
        {"data[bundleId]", Engine::Application::Identifier()},
        {"data[eventName]", eventName},
        {"data[deviceModel]", Engine::Application::DeviceModel()},
        {"data[deviceVersion]", Engine::Application::OperatingSystem()},
        {"data[appVersion]", Engine::Application::Version()},
    };
    std::string url = Engine::WebUtility::EndpointFromSetting("tracking_analytics.url", TRACKING_PATH);
    // Both values are moved into the coroutine, which runs on after this function has returned.
    StartCoroutine(PostTrackingForm(std::move(url), std::move(fields)));
}

// The parameters are taken by value so that they live in the coroutine's own frame; references to
// the caller's locals would dangle after the first suspension. The request is a local of that
// frame for the same reason.
Engine::Routine ServicesController::PostTrackingForm(std::string url, Engine::WebRequest::Fields fields) {
    // The outcome is not read: the upload is best effort.
    Engine::WebRequest request = Engine::WebRequest::PostForm(std::move(url), fields);
    co_await Engine::WebClient::Fetch(request);
}

// Runs the whole start-up once. The modules must be bound and the services created before the
// lines below use m_TimeServer, m_DataSecure, m_ServiceData and m_Location without a null check.
void ServicesController::BehaviourAwake() {
    if (isInitAwake) {
        return;
    }
    // Installed ahead of Init and InitServices, which already write log lines.
    SaveLog::InstallHandler();
    // The dispatcher is the engine's; the every-frame step below drains it.
    Init();
    InitServices();

    // The address and the check type are set before RequestTimeAuto below, so the first request
    // already uses them. A stored address takes precedence over the built-in one.
    m_TimeServer->SetServerURL(m_DataSecure->GetString(SERVER_URL_KEY, TimeServerModule::REQUEST_URL()));
    m_TimeServer->SetCheckType(CheckModeForRun(m_ServiceData->timeCheckType));
    if (Engine::BuildSettings::GetOr("location.ask_at_start", "") == "1") {
        m_Location->RequestInfo([self = Engine::Ref<ServicesController>(this)](bool success) {
            ServicesController* hub = self.Get();
            if (!hub) {
                return;
            }
            IUserLocation& location = *hub->m_Location;
            Engine::Debug::Log(success ? "Location: " + location.GetCountryCode() + " (region \"" +
                                             location.GetRegion() + "\")"
                                       : std::string("Location: not known"));
        });
    }
    Engine::Ref<ServicesController> self(this);
    m_TimeServer->RequestTimeAuto(60, [self](bool success) {
        if (ServicesController* hub = self.Get()) {
            hub->OnTimeAnswer(success);
        }
    });
    StartCoroutine(OneSecondTick());
    isInitAwake = true;
}

// A failed request changes nothing and raises no event. After a success the retention data is
// brought up to date first, so listeners of the event find it current.
void ServicesController::OnTimeAnswer(bool success) {
    if (!success) {
        return;
    }
    m_Retention->UpdateTimeNow();
    EventController::RaiseEvent(EventList::Service::UPDATE_TIME_SERVER, {});
}

// Clearing the flag first makes events raised by the listeners below go out directly instead of
// joining the queue. The queue is also swapped into a local, so the loop runs over a list that
// nothing else can change. Queued events keep the order in which they were raised.
void ServicesController::BehaviourStart() {
    m_IsInitializing = false;
    std::vector<std::string> queued;
    queued.swap(m_InitEvents);
    for (const std::string& name : queued) {
        EventController::RaiseEvent(name, EventParam(this));
    }
}

void ServicesController::BehaviourUpdate(float) {
    Engine::MainThreadDispatcher::ExecutePending();
}

// Saves on the way into the background only. A mobile system may end a paused app without any quit
// call, so this can be the last chance to save.
void ServicesController::BehaviourPauseApp(bool isPause) {
    if (isPause) {
        SaveData();
    }
}

void ServicesController::BehaviourQuitApp() {
    SaveData();
}

void ServicesController::SaveData() {
    // A debug reset deleted the stored data and quits: a save now (at pause or quit) would write
    // part of it back.
    if (Engine::Ref<Tovik::Game> game = Pool::Get<Tovik::Game>(); game && game->isDebugReset) {
        return;
    }
    // Binds if nothing has done so yet; without it m_ServiceData and the stores could still be
    // null here.
    Init();
    // The record lives in memory during the run, so it has to be put into the secure store before
    // that store is saved.
    m_DataSecure->SetObject(SERVICE_DATA_KEY, *m_ServiceData);
    m_DataNormal->Save();
    m_DataSecure->Save();
}

void ServicesController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    namespace Service = EventList::Service;
    if (gameEvent == Service::FACEBOOK_LOADED) {
        for (auto& sink : m_ListAnalytics) {
            sink->PushCachedEvents();
        }
    } else if (gameEvent == Service::FIREBASE_LOADED) {
        for (auto& sink : m_ListAnalytics) {
            sink->PushCachedEvents();
        }
        Init();
        // Null until InitServices has run; the event then only flushes the sinks.
        if (m_DataRemote) {
            Engine::Ref<ServicesController> self(this);
            m_DataRemote->Load([self] {
                if (ServicesController* hub = self.Get()) {
                    // Before BehaviourStart this only queues the event, and
                    // SetPushCustomEventFirebase then runs ahead of the listeners; afterwards the
                    // listeners run first.
                    hub->RaiseInitEvent(EventList::Service::REMOTE_CONFIG_LOADED);
                    hub->SetPushCustomEventFirebase();
                }
            });
        }
    } else if (gameEvent == Service::INIT_AD_DONE) {
        Init();
        // With ads turned off in the services record neither the banner nor the loading loop is
        // started.
        if (m_ServiceData->isNoAds) {
            return;
        }
        if (m_Ads) {
            m_Ads->Load(AdsEnum::BANNER_BOTTOM, nullptr);
        }
        SetActiveBanner(AdsEnum::BANNER_TOP, true);
        StartCoroutine(AdsLoadingLoop());
    }
}

// Waits first, so the first event comes a second after the start. The listeners run between two
// waits, so their time adds to the interval and the number of events is not an exact clock.
Engine::Routine ServicesController::OneSecondTick() {
    for (;;) {
        co_await Engine::WaitRealtime{1};
        EventController::RaiseEvent(EventList::Service::COUNT_ONE_SEC, EventParam(this));
    }
}

// Asks for both ad kinds every three seconds without checking whether one is ready, so an ad
// source has to accept repeated Load calls. m_Ads is read anew on each turn, so a source given to
// SetAdsService is picked up at the next one.
Engine::Routine ServicesController::AdsLoadingLoop() {
    for (;;) {
        Init();
        if (m_Ads) {
            m_Ads->Load(AdsEnum::INTERSTITIAL, nullptr);
            m_Ads->Load(AdsEnum::REWARD, nullptr);
        }
        co_await Engine::WaitRealtime{3};
    }
}

// --- Accessors ---

IJsonService* ServicesController::Json() {
    // Here and in the accessors below, Init lets a caller that comes before BehaviourAwake still
    // find the modules bound; afterwards it costs one flag test.
    Init();
    return m_Json.get();
}
ITimeService* ServicesController::Time() {
    Init();
    return m_Time.get();
}
IDataService* ServicesController::DataNormal() {
    Init();
    return m_DataNormal.get();
}
IDataService* ServicesController::DataSecure() {
    Init();
    return m_DataSecure.get();
}
IDataService* ServicesController::DataRemote() {
    Init();
    return m_DataRemote;
}
IUserLocation* ServicesController::Location() {
    Init();
    return m_Location.get();
}
ITimeServer* ServicesController::TimeServer() {
    Init();
    return m_TimeServer.get();
}
IAdsService* ServicesController::Ads() {
    Init();
    return m_Ads.get();
}
ILoginService* ServicesController::Login() {
    Init();
    return m_Login.get();
}
ILeaderBoardService* ServicesController::LeaderBoard() {
    Init();
    return m_LeaderBoard.get();
}
IScoreService* ServicesController::Score() {
    Init();
    return m_Score.get();
}
IAnalyticABTestService* ServicesController::ABTest() {
    Init();
    return m_ABTest.get();
}

// Call it after InitServices, which puts its own source into m_Ads. A null source is accepted by
// the loading and set-up code here, which tests the pointer before use.
void ServicesController::SetAdsService(std::shared_ptr<IAdsService> ads) {
    m_Ads = std::move(ads);
}

// The sinks are not initialized here. Given after InitServices they must come ready for use; given
// before, they are initialized there, together with the sink that InitServices adds.
void ServicesController::SetAnalytics(std::vector<std::unique_ptr<IAnalyticEvent>> sinks) {
    m_ListAnalytics = std::move(sinks);
}

// --- Utilities ---

int ServicesController::GetIntDeviceVerion(const std::string& version) {
    // Turns the first two parts into one number that can be compared: "14.5.1" gives 14 * 1000 + 5
    // = 14005, below the 15000 of "15.0". A text without a dot, such as "14", throws.
    size_t dot = version.find('.');
    if (dot == std::string::npos) {
        throw std::invalid_argument("GetIntDeviceVerion: '" + version + "' has no second part");
    }
    // With only two parts there is no second dot, and the minor part runs to the end of the text.
    size_t end = version.find('.', dot + 1);
    std::optional<int> major = NumberText::Parse<int>(std::string_view(version).substr(0, dot));
    std::optional<int> minor = NumberText::Parse<int>(std::string_view(version).substr(
        dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1));
    if (!major || !minor) {
        throw std::invalid_argument("GetIntDeviceVerion: '" + version + "' is not a version");
    }
    // The order holds while the minor part stays below 1000. Further parts are dropped, so 14.5.1
    // and 14.5.9 are equal.
    return *major * 1000 + *minor;
}

// Form encoding writes a space as '+', which is read as a plain plus outside form data, while %20
// means a space in both. So "a b" becomes "a+b" and then "a%20b".
std::string ServicesController::MyEscapeURL(const std::string& url) {
    std::string escaped = Engine::WebUtility::EscapeURL(url);
    std::string out;
    out.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '+') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

// Runs the action only when both are present; obj is tested for null and never dereferenced.
void ServicesController::DoActionIfNotNull(const void* obj, const std::function<void()>& action) {
    if (obj && action) {
        action();
    }
}

// Calling an empty std::function throws std::bad_function_call, so optional callbacks can go
// through here.
void ServicesController::SafeInvoke(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

} // namespace Tovik
