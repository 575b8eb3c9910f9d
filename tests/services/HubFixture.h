#pragma once
// A headless world with the services hub: configuration assets in a temporary assets folder,
// a recorder of events, a recorder of analytics pushes and a scripted ad source.
#include "common/FrameworkHost.h"
#include "engine/store/BuildSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/time/Time.h"
#include "framework/EventController.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"
#include "services/ServicesController.h"
#include "services/ads/AdsStateData.h"
#include "services/ads/IAdsService.h"
#include "services/analytics/IAnalyticEvent.h"
#include "services/analytics/SocialSdk.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace HubTest {

// One event as the recorder saw it.
struct Seen {
    std::string name;
    const void* sender = nullptr;
    double realTime = 0;
    bool recorderAwake = false; // the recorder's own creation step had run
    bool recorderStarted = false;
};

inline std::vector<Seen>& Journal() {
    static std::vector<Seen> journal;
    return journal;
}

// Records every event with its sender and the real time; also whether the hub was bound when
// its own creation step ran.
class EventRecorder : public Tovik::_BaseBehaviour,
                      public Tovik::IEventListener,
                      public Tovik::IEventAwake,
                      public Tovik::IEventStart {
public:
    static inline Tovik::IDataService* s_SecureAtAwake = nullptr;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const Tovik::EventParam& param) override {
        Seen seen;
        seen.name = std::string(gameEvent);
        seen.sender = param.sender.As<Tovik::ServicesController>();
        seen.realTime = Engine::Time::RealtimeSinceStartup();
        seen.recorderAwake = m_Awake;
        seen.recorderStarted = m_Started;
        Journal().push_back(seen);
    }
    void BehaviourAwake() override {
        m_Awake = true;
        if (auto hub = Services()) {
            s_SecureAtAwake = hub->DataSecure();
        }
    }
    void BehaviourStart() override { m_Started = true; }

private:
    bool m_Awake = false;
    bool m_Started = false;
};

// A sink that keeps every push: name, value and a copy of the parameters.
struct Push {
    std::string name;
    float value = 0;
    boost::json::object params;
};

class RecordingSink : public Tovik::IAnalyticEvent {
public:
    explicit RecordingSink(std::vector<Push>& out) : m_Out(out) {}
    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string& eventName, float value, Tovik::AnalyticParamsPtr param) override {
        m_Out.push_back({eventName, value, param ? *param : boost::json::object()});
    }
    void SetUserProperty(const std::string& name, const std::string& property) override {
        properties[name] = property;
    }
    bool IsDisable() const override { return false; }
    void SetIsDisable(bool) override {}
    std::map<std::string, std::string> properties;

private:
    std::vector<Push>& m_Out;
};

// An ad source whose state the test sets; outcomes come through the dispatcher as a real
// source's do. Every call is journalled with the real time.
class ScriptedAds : public Tovik::IAdsService {
public:
    struct Call {
        std::string what;
        Tovik::AdsEnum placement;
        double realTime;
    };

    explicit ScriptedAds(std::string name = "ads", double ecpm = 0) : m_Name(std::move(name)), ecpm(ecpm) {}

    std::string GetInfo(Tovik::AdsEnum adsType) override { return noUnit.count(adsType) ? "" : m_Name; }
    bool IsAcceptGDPR() override { return true; }
    void Load(Tovik::AdsEnum adsType, Tovik::AdsCallback cb) override {
        Note("load", adsType);
        Tovik::AdsStateData::SafeInvoke(std::move(cb), Tovik::AdsEventArgs::DONE);
    }
    void Show(Tovik::AdsEnum adsType, Tovik::AdsCallback cb) override {
        Note("show", adsType);
        for (int i = 0; i < showAnswers; ++i) {
            Tovik::AdsStateData::SafeInvoke(cb, showResult);
        }
    }
    void SetOnClick(Tovik::AdsEnum adsType, std::function<void()> cb) override {
        Note("click", adsType);
        onClick = std::move(cb);
    }
    bool IsLoaded(Tovik::AdsEnum adsType) override { return loaded.count(adsType) > 0; }
    void Hide(Tovik::AdsEnum adsType) override { Note("hide", adsType); }
    double GetEcpm(Tovik::AdsEnum) override { return ecpm; }
    float GetBannerHeight() override { return bannerHeight; }
    std::string ToString() const override { return "ScriptedAds"; }

    int Count(const std::string& what, Tovik::AdsEnum placement) const {
        int n = 0;
        for (const auto& c : calls) {
            n += c.what == what && c.placement == placement;
        }
        return n;
    }

    std::string m_Name;
    double ecpm = 0;
    float bannerHeight = 100;
    std::set<Tovik::AdsEnum> loaded;
    std::set<Tovik::AdsEnum> noUnit;
    Tovik::AdsEventArgs showResult = Tovik::AdsEventArgs::DONE_NO_SKIP;
    // Times Show answers its callback: some sources answer one show more than once.
    int showAnswers = 1;
    std::function<void()> onClick;
    std::vector<Call> calls;

private:
    void Note(const char* what, Tovik::AdsEnum placement) {
        calls.push_back({what, placement, Engine::Time::RealtimeSinceStartup()});
    }
};

// Configuration assets in a folder of their own, the real ones' place for the test's length.
class AssetsFolder {
public:
    AssetsFolder() : m_Saved(Engine::Assets::Root()) {
        static int counter = 0;
        m_Root = std::filesystem::temp_directory_path() /
                 ("tovik-assets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root / "config");
        Write("config/game.json", R"({"emptyConfig": {"configData": 7}})");
        Write("config/services.json", "{}");
        std::filesystem::copy_file(m_Saved / "config" / "build.json", m_Root / "config" / "build.json");
        std::filesystem::copy(m_Saved / "resources", m_Root / "resources",
                              std::filesystem::copy_options::recursive);
        Apply();
    }
    // Points the current engine context at this folder (a host made later has its own context).
    void Apply() {
        Engine::Assets::SetRoot(m_Root);
        Engine::BuildSettings::Reset();
    }
    ~AssetsFolder() {
        Engine::Assets::SetRoot(m_Saved);
        Engine::BuildSettings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_Root / name, std::ios::binary | std::ios::trunc) << text;
    }

private:
    std::filesystem::path m_Saved;
    std::filesystem::path m_Root;
};

inline std::string HubObject(const std::string& configAsset = "config/services.json") {
    return R"({"name": "Services", "components": [{"type": "ServicesController", "config": ")" + configAsset +
           R"("}]})";
}
inline std::string DataObject() {
    return R"({"name": "Data", "components": [{"type": "DataController", "m_GameConfig": "config/game.json"}]})";
}
inline std::string RecorderObject() {
    return R"({"name": "Recorder", "components": [{"type": "EventRecorder"}]})";
}
// The module holder and the event controller with the given children, in order.
inline std::string SceneWith(const std::vector<std::string>& children) {
    std::string scene = R"({"objects": [{"name": "Modules", "components": [{"type": "ModuleController"}]},
        {"name": "EventController", "components": [{"type": "EventController"}], "children": [)";
    for (size_t i = 0; i < children.size(); ++i) {
        scene += (i ? "," : "") + children[i];
    }
    return scene + "]}]}";
}

class HubFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ComponentRegistry::Register<EventRecorder>("EventRecorder");
        Journal().clear();
        EventRecorder::s_SecureAtAwake = nullptr;
        Tovik::SocialSdk::Reset();
        Tovik::SocialSdk::SetInitDelay(std::chrono::milliseconds{0});
    }
    void TearDown() override {
        Tovik::SocialSdk::WaitForInitWorker();
        Tovik::SocialSdk::Reset();
        Engine::BuildSettings::Reset();
    }

    // Loads the standard scene (hub, data controller, recorder) with this services asset.
    Tovik::ServicesController& Load(const std::string& servicesJson = "{}") {
        assets.Write("config/services.json", servicesJson);
        host.LoadSceneString(SceneWith({HubObject(), DataObject(), RecorderObject()}));
        // Outside the editor the start-up lets warnings and above through only.
        Engine::Debug::SetFilterLogType(Engine::LogType::Log);
        return *Hub();
    }
    Tovik::ServicesController* Hub() const {
        Engine::GameObject* go = host.Find("EventController/Services");
        return go ? go->GetComponent<Tovik::ServicesController>() : nullptr;
    }
    // The hub's ad source and sinks replaced by the test's.
    std::shared_ptr<ScriptedAds> ScriptAds(Tovik::ServicesController& hub) {
        auto ads = std::make_shared<ScriptedAds>();
        hub.SetAdsService(ads);
        std::vector<std::unique_ptr<Tovik::IAnalyticEvent>> sinks;
        sinks.push_back(std::make_unique<RecordingSink>(pushes));
        hub.SetAnalytics(std::move(sinks));
        return ads;
    }
    std::vector<std::string> PushNames() const {
        std::vector<std::string> names;
        for (const auto& p : pushes) {
            names.push_back(p.name);
        }
        return names;
    }
    int SeenCount(const std::string& name) const {
        int n = 0;
        for (const auto& s : Journal()) {
            n += s.name == name;
        }
        return n;
    }
    // Steps frames until the clock reaches realTime (seconds since start).
    void RunUntil(double realTime) {
        while (Engine::Time::RealtimeSinceStartup() + 1e-9 < realTime) {
            host.Step(1, std::min(1.0 / 60.0, realTime - Engine::Time::RealtimeSinceStartup()));
        }
    }

    TestSupport::FrameworkHost host;
    AssetsFolder assets;
    std::vector<Push> pushes;
};

} // namespace HubTest
