// The services hub on the headless host: start-up order, ad pacing, the analytics facade and
// the faults of its stored records.
#include "HubFixture.h"

#include "common/LoopbackServer.h"

#include "data/DataController.h"
#include "data/Game.h"
#include "data/IDataService.h"
#include "data/PlayerSecret.h"
#include "data/SecurityLocalPrefs.h"
#include "data/StringCipher.h"
#include "data/UnreadableValues.h"
#include "engine/core/Application.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/net/WebClient.h"
#include "engine/ui/RectTransform.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "services/EventCountModule.h"
#include "services/ServiceData.h"
#include "services/SetUpFacebookModule.h"
#include "services/ads/AdsMock.h"
#include "services/online/ITimeServer.h"

#include <limits>

using namespace Tovik;
using namespace HubTest;
namespace Service = EventList::Service;

namespace {

class ServicesHubTest : public HubFixture {};

TEST_F(ServicesHubTest, BindingRunsOnceWhicheverOfHubAndDataControllerWakesFirst) {
    // Each order gets its own host and a cleared journal, so nothing bound or recorded in the
    // first pass can help the second one to succeed.
    for (bool hubFirst : {true, false}) {
        SCOPED_TRACE(hubFirst ? "hub first" : "data controller first");
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Journal().clear();
        // The recorder wakes between the two and notes the secure store bound then.
        fresh.LoadSceneString(hubFirst ? SceneWith({HubObject(), RecorderObject(), DataObject()})
                                       : SceneWith({DataObject(), RecorderObject(), HubObject()}));
        auto* hub = fresh.Find("EventController/Services")->GetComponent<ServicesController>();
        ASSERT_TRUE(hub->IsInitAwake());
        // The recorder stands between the two objects in both scenes. Finding the hub's own store
        // at its wake shows that the first of the two had already bound it, and that the later one
        // did not put another in its place.
        EXPECT_EQ(EventRecorder::s_SecureAtAwake, hub->DataSecure());
        EXPECT_EQ(Pool::Get<ServiceData>(), hub->GetServiceData());
        // The data controller loaded through the same binding.
        ASSERT_NE(Pool::Get<PlayerSecret>(), nullptr);
        EXPECT_EQ(Pool::Get<PlayerSecret>()->lastVersion, Engine::Application::Version());
        Engine::Debug::SetFilterLogType(Engine::LogType::Log);
        fresh.Step();
        EXPECT_TRUE(fresh.HasLog("emptyConfig : 7"));
    }
}

TEST_F(ServicesHubTest, EditorRaisesAdsDoneDuringCreationToListenersNotYetAwake) {
    Engine::Application::SetEditor(true);
    ServicesController& hub = Load(R"({"IsEditorAdsLoaded": true})");
    // This has to end the test on failure: the iterator found below is dereferenced without a
    // check, and a count of 1 means that the search has something to find.
    ASSERT_EQ(SeenCount(std::string(Service::INIT_AD_DONE)), 1);
    const auto it = std::find_if(Journal().begin(), Journal().end(),
                                 [](const HubTest::Seen& s) { return s.name == Service::INIT_AD_DONE; });
    // The event was raised while the scene was still being created, before the recorder woke. It
    // also has no sender, unlike the social SDK event in the next test, which names the hub.
    EXPECT_FALSE(it->recorderAwake);
    EXPECT_EQ(it->sender, nullptr);
    EXPECT_TRUE(hub.Ads()->IsLoaded(AdsEnum::INTERSTITIAL));
    // On a device the step raises nothing.
    TestSupport::FrameworkHost device;
    assets.Apply();
    // Without this the event recorded for the editor host would still be counted for the device.
    Journal().clear();
    device.LoadSceneString(SceneWith({HubObject(), RecorderObject()}));
    device.Step(3);
    EXPECT_EQ(SeenCount(std::string(Service::INIT_AD_DONE)), 0);
}

TEST_F(ServicesHubTest, SocialSdkLoadedIsRaisedOnlyInTheStartStepWithTheHubAsSender) {
    // An SDK ready before the hub starts calls back during creation: the event waits for start.
    bool ready = false;
    SocialSdk::Init(SocialSdk::SettingsOptions(), [&] { ready = true; });
    // The callback needs two things: the worker has to finish, and the main-thread dispatcher has
    // to run what was queued for it. Without both, ready could still be false at the check.
    SocialSdk::WaitForInitWorker();
    Engine::MainThreadDispatcher::ExecutePending();
    ASSERT_TRUE(ready && SocialSdk::IsInitialized());

    ServicesController& hub = Load();
    // Creation leaves the name in the queue and raises nothing. The step below raises it once, and
    // the queue must be empty after that.
    EXPECT_EQ(hub.QueuedInitEvents(), std::vector<std::string>{std::string(Service::FACEBOOK_LOADED)});
    EXPECT_EQ(SeenCount(std::string(Service::FACEBOOK_LOADED)), 0);
    host.Step();
    ASSERT_EQ(SeenCount(std::string(Service::FACEBOOK_LOADED)), 1);
    for (const auto& s : Journal()) {
        if (s.name == Service::FACEBOOK_LOADED) {
            EXPECT_EQ(s.sender, &hub);
            EXPECT_TRUE(s.recorderAwake);
        }
    }
    EXPECT_TRUE(hub.QueuedInitEvents().empty());
}

TEST_F(ServicesHubTest, OneSecondTickRunsOnRealTimeAtTimeScaleZero) {
    Load();
    Engine::Time::SetTimeScale(0);
    // At time scale 0 scaled time stands still, so a tick that waited on it would not come. By 3.5
    // real seconds the ticks due at 1, 2 and 3 have been raised and the fourth has not.
    RunUntil(3.5);
    std::vector<double> ticks;
    for (const auto& s : Journal()) {
        if (s.name == Service::COUNT_ONE_SEC) {
            ticks.push_back(s.realTime);
            EXPECT_EQ(s.sender, Hub());
        }
    }
    ASSERT_EQ(ticks.size(), 3u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        // Each wait starts at the frame the last one ended on, so a frame may be lost per tick.
        EXPECT_NEAR(ticks[i], double(i + 1), (i + 1) / 60.0 + 1e-6);
    }
    // The time server's first offline answer came a frame after creation, and raised its event.
    EXPECT_EQ(SeenCount(std::string(Service::UPDATE_TIME_SERVER)), 1);
}

TEST_F(ServicesHubTest, InterstitialCoolDownOverLevelEndsAtChosenRealTimes) {
    struct LevelEnd {
        double at;
        bool shown;
    };
    // With a cool-down of 30 s after the show at 5, the tries at 20 and 34 come 15 and 29 s later
    // and are refused, and 36 is 31 s later and shows. From there 50 is 14 s and 66.5 is 30.5 s. A
    // refused try must not restart the wait, or 36 would be just 2 s after 34.
    const LevelEnd ends[] = {{5, true}, {20, false}, {34, false}, {36, true}, {50, false}, {66.5, true}};
    ServicesController& hub = Load();
    auto ads = ScriptAds(hub);
    ads->loaded.insert(AdsEnum::INTERSTITIAL);
    for (const LevelEnd& end : ends) {
        SCOPED_TRACE(end.at);
        RunUntil(end.at);
        int closed = 0, canShow = 0;
        // The script keeps its calls over the whole loop, so the check compares the growth in this
        // pass and not the total.
        const int shownBefore = ads->Count("show", AdsEnum::INTERSTITIAL);
        bool attempted = hub.ShowFullAdsWithTime(
            30, [&] { ++closed; }, [&] { ++canShow; });
        host.Step();
        EXPECT_EQ(attempted, end.shown);
        EXPECT_EQ(ads->Count("show", AdsEnum::INTERSTITIAL) - shownBefore, end.shown ? 1 : 0);
        // The closing callback runs once whether or not an ad was shown, so a caller can go on
        // from it in both cases. The other callback runs just for a shown ad.
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(canShow, end.shown ? 1 : 0);
    }
}

TEST_F(ServicesHubTest, FailedOrSuppressedInterstitialDoesNotRestartTheCoolDown) {
    ServicesController& hub = Load();
    auto ads = ScriptAds(hub);
    ads->showResult = AdsEventArgs::FAIL;
    int cantShow = 0, closed = 0;
    // A failed show runs the closing callback as well as the one for a show that was not possible.
    // The last-shown time stays negative and no event is pushed.
    hub.ShowFullAds([&] { ++closed; }, nullptr, [&] { ++cantShow; });
    host.Step();
    EXPECT_EQ(cantShow, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_LT(hub.LastFullAdsTime(), 0);
    EXPECT_TRUE(pushes.empty());
    hub.ActiveNoAds(true);
    // A cool-down of 0 cannot be what refuses the ad, so the false comes from the no-ads switch
    // set just above.
    EXPECT_FALSE(hub.ShowFullAdsWithTime(0, nullptr, nullptr));
    EXPECT_EQ(ads->Count("hide", AdsEnum::BANNER_BOTTOM), 1);
}

TEST_F(ServicesHubTest, InterstitialAndRewardMilestones) {
    struct Case {
        int count;
        bool inter;
        bool reward;
        int step;
    };
    // The step is the largest power of ten not above the count, but at least 10: 95 gives 10 and
    // 2500 gives 1000. An interstitial milestone is a multiple of the step and a reward milestone
    // a multiple of half of it, so 150 = 3 * 50 counts for rewards alone. 0 is a multiple of
    // everything and is still no milestone. At the largest int the step must stop at 1000000000,
    // since ten times that does not fit.
    const Case cases[] = {{0, false, false, 10},
                          {1, false, false, 10},
                          {5, false, true, 10},
                          {7, false, false, 10},
                          {10, true, true, 10},
                          {11, false, false, 10},
                          {15, false, true, 10},
                          {90, true, true, 10},
                          {95, false, true, 10},
                          {100, true, true, 100},
                          {150, false, true, 100},
                          {250, false, true, 100},
                          {300, true, true, 100},
                          {999, false, false, 100},
                          {1000, true, true, 1000},
                          {1500, false, true, 1000},
                          {2000, true, true, 1000},
                          {2500, false, true, 1000},
                          {std::numeric_limits<int>::max(), false, false, 1000000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(ServicesController::IsInterMilestone(c.count), c.inter);
        EXPECT_EQ(ServicesController::IsRewardMilestone(c.count), c.reward);
        EXPECT_EQ(ServicesController::GetMilestone(c.count), c.step);
    }
}

TEST_F(ServicesHubTest, TenthInterstitialAndFifthRewardPushTheirMilestones) {
    ServicesController& hub = Load();
    auto ads = ScriptAds(hub);
    ads->loaded = {AdsEnum::INTERSTITIAL, AdsEnum::REWARD};
    for (int i = 0; i < 11; ++i) {
        hub.ShowFullAds(nullptr, nullptr, nullptr);
        host.Step();
    }
    std::vector<std::string> names = PushNames();
    // Eleven shows give eleven show_full_ad events and one milestone, twelve in all. Indexes start
    // at 0, so pushes[9] is the tenth show, and its milestone comes directly after it, ahead of
    // the eleventh show.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[9], "show_full_ad");
    EXPECT_EQ(pushes[9].params.at("count").as_int64(), 10);
    EXPECT_EQ(names[10], "inter_10");
    EXPECT_EQ(names[11], "show_full_ad");
    pushes.clear();
    for (int i = 0; i < 5; ++i) {
        hub.ShowRewardAds(nullptr, nullptr, false);
        host.Step();
    }
    EXPECT_EQ(PushNames().back(), "reward_5");
    // Five reward events and one milestone. The reward milestone falls at 5 because it comes at
    // half the step of 10.
    EXPECT_EQ(PushNames().size(), 6u);
}

TEST_F(ServicesHubTest, RewardedAdOutcomesAndFallback) {
    ServicesController& hub = Load();
    auto ads = ScriptAds(hub);
    Engine::Ref<ServiceData> record = hub.GetServiceData();
    int closed = 0, skipped = 0;
    auto close = [&] {
        ++closed;
    };
    auto skip = [&] {
        ++skipped;
    };

    // No ad wanted: the reward at once, nothing shown.
    record->isNoAdsReward = true;
    hub.ShowRewardAds(close, skip, false);
    // No step has run since the call: with this flag on, the reward is granted inside the call
    // itself and the ad script is not touched.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ads->calls.empty());
    record->isNoAdsReward = false;

    // Nothing loaded, the interstitial fallback fails: no reward.
    record->isInterFallbackForReward = true;
    ads->showResult = AdsEventArgs::FAIL;
    // REWARD is not in the loaded set, so the request goes to an interstitial. That one fails too,
    // so skip runs and closed stays at 1.
    hub.ShowRewardAds(close, skip, false);
    host.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(ads->Count("show", AdsEnum::INTERSTITIAL), 1);
    // ... and a fallback that shows grants it.
    ads->showResult = AdsEventArgs::DONE_NO_SKIP;
    hub.ShowRewardAds(close, skip, false);
    host.Step();
    EXPECT_EQ(closed, 2);

    // A success that was skipped counts and pushes, but grants nothing; the cool-down restarts.
    ads->loaded.insert(AdsEnum::REWARD);
    ads->showResult = AdsEventArgs::DONE;
    pushes.clear();
    // Moving on to 12 s gives this show a time that cannot be confused with the earlier ones when
    // the last-shown time is checked.
    RunUntil(12);
    hub.ShowRewardAds(close, skip, true);
    host.Step();
    // DONE is a success that was skipped, unlike DONE_NO_SKIP above. So skipped goes from 1 to 2
    // while closed stays at 2, and the event is pushed all the same.
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(PushNames(), std::vector<std::string>{"show_reward_ad"});
    EXPECT_NEAR(hub.LastFullAdsTime(), 12, 0.05);
}

TEST_F(ServicesHubTest, PushEnrichesWithCountersAndCustomParameters) {
    ServicesController& hub = Load();
    ScriptAds(hub);
    auto caller = std::make_shared<AnalyticParams>();
    (*caller)["count"] = 99;
    (*caller)["level"] = 3;
    hub.GetServiceData()->SetDictEventParam("play", [] {
        AnalyticParams extra;
        extra["Dx"] = 42;
        extra["mode"] = "video";
        return extra;
    });
    hub.PushEvent("play", 1, caller);
    // The same name again, now with no caller parameters: the counter goes on to 2 and a null
    // pointer is accepted.
    hub.PushEvent("play", 1, nullptr);
    ASSERT_EQ(pushes.size(), 2u);
    // The caller's 99 gives way to the event's own counter, while level passes through untouched.
    EXPECT_EQ(pushes[0].params.at("count").as_int64(), 1);
    EXPECT_EQ(pushes[0].params.at("level").as_int64(), 3);
    // The custom function has the last word, so its 42 stays. Dy, which it does not set, keeps the
    // value the hub supplies, as the second push shows.
    EXPECT_EQ(pushes[0].params.at("Dx").as_int64(), 42);
    EXPECT_EQ(pushes[0].params.at("mode").as_string(), "video");
    EXPECT_EQ(pushes[1].params.at("count").as_int64(), 2);
    EXPECT_EQ(pushes[1].params.at("Dy").as_int64(), 1);

    // A custom-parameter function that throws ends that push only, after the count.
    hub.GetServiceData()->SetDictEventParam("boom",
                                            []() -> AnalyticParams { throw std::runtime_error("no"); });
    EXPECT_NO_THROW(hub.PushEvent("boom", 1, nullptr));
    EXPECT_EQ(pushes.size(), 2u);
    EXPECT_TRUE(host.HasLog("PushEvent boom: the custom parameters failed (no); the event was not pushed"));
    // The count was stored before the function threw, so the failed push has used up number 1
    // although no event went out.
    EXPECT_EQ(hub.DataNormal()->GetInt("EventCount.boom", 0), 1);
}

TEST_F(ServicesHubTest, CountersSaturateAtTheLargestInteger) {
    ServicesController& hub = Load();
    // This second counter works on the hub's own store, so the value written to the store below is
    // the one it increases.
    EventCountModule counts(*hub.DataNormal());
    hub.DataNormal()->SetInt("EventCount.x", std::numeric_limits<int>::max() - 1);
    EXPECT_EQ(counts.IncreaseCount("x"), std::numeric_limits<int>::max());
    // The first call reaches the largest int and the second stays there. A plain addition would
    // overflow a signed int, which is undefined behaviour in C++.
    EXPECT_EQ(counts.IncreaseCount("x"), std::numeric_limits<int>::max());
}

TEST_F(ServicesHubTest, AdOperationsBeforeTheCreationStepAnswerNothingLoaded) {
    // A hub outside any event controller is never started.
    assets.Write("config/services.json", "{}");
    host.LoadSceneString(R"({"objects": [)" + HubObject() + "]}");
    ServicesController* hub = host.Find("Services")->GetComponent<ServicesController>();
    ASSERT_FALSE(hub->IsInitAwake());
    // The secure store is already bound at this point but the ads object does not exist yet, so
    // the ad calls below have to cope with a null one.
    EXPECT_EQ(hub->Ads(), nullptr);
    EXPECT_NE(hub->DataSecure(), nullptr);
    EXPECT_FALSE(hub->IsCanShowFullAds());
    int closed = 0, cantShow = 0;
    hub->ShowFullAds([&] { ++closed; }, nullptr, [&] { ++cantShow; });
    // Both callbacks have run without a step, so a caller that waits for them can go on even
    // though the hub was never started.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(cantShow, 1);
    // The answer is true although no ad exists: it says that the cool-down let the attempt
    // through, not that something was shown. The closing callback still runs.
    EXPECT_TRUE(hub->ShowFullAdsWithTime(
        30, [&] { ++closed; }, nullptr));
    EXPECT_EQ(closed, 2);
}

TEST_F(ServicesHubTest, ConfigurationIsLoggedByItsNameOnly) {
    ServicesController& hub = Load(R"({"IsNoAds": true, "SecretKey": "s3cr3t-key", "DtaAppId": "app-77",
        "AppodealConfig": {"android": {"appID": "unit-app-1", "interstitialID": "unit-9"}}})");
    EXPECT_TRUE(hub.IsConfigNoAds());
    EXPECT_TRUE(host.HasLog("config:config/services.json"));
    // Searches every captured message, not just the one about the configuration, so a value that
    // slips out through another log line is found too.
    for (const std::string& line : host.Messages()) {
        for (const char* secret : {"s3cr3t-key", "app-77", "unit-app-1", "unit-9"}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_F(ServicesHubTest, ConfigurationAssetErrorsNameTheSceneFieldAndTheAssetField) {
    assets.Write("config/services.json", R"({"EcpmAds": [{"Ecpm": "high"}]})");
    try {
        // The second argument is the scene's name and comes back as "broken.json" at the head of
        // the error.
        host.LoadSceneString(SceneWith({HubObject()}), "broken");
        // Loading has to throw. FAIL records the failure and leaves the test if it did not.
        FAIL() << "loaded";
    } catch (const Engine::SceneLoadError& e) {
        EXPECT_STREQ(e.what(),
                     "broken.json: object 'EventController/Services': field 'config': asset "
                     "'config/services.json': field 'EcpmAds[0].Ecpm': expected a number, got a string");
    }
    // A path that climbs out of the assets, an absolute path and a missing file must all end as
    // the same scene error, before a hub runs with an empty configuration.
    for (const char* bad : {"../outside.json", "/etc/passwd", "config/missing.json"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(host.LoadSceneString(SceneWith({HubObject(bad)}), "bad"), Engine::SceneLoadError);
    }
}

TEST_F(ServicesHubTest, BannerHeightNeverDividesByZero) {
    ServicesController& hub = Load();
    auto ads = ScriptAds(hub);
    ads->bannerHeight = 100;
    Engine::ScreenInfo screen;
    screen.width = 1080;
    screen.height = 2400; // taller than 2:1
    screen.safeY = 40;
    Engine::Application::SetScreen(screen);
    // The banner's 100 pixels are divided by the canvas scale of 2, giving 1.2 * (40 + 50) = 108.
    // The factor 1.2 applies because 2400 / 1080 is about 2.2, above 2.
    EXPECT_FLOAT_EQ(hub.GetBannerHeight(2), 1.2f * (40 + 50));
    // A scale of 0 is replaced by 1, so the banner keeps its 100 and the result is 1.2 * 140 =
    // 168.
    EXPECT_FLOAT_EQ(hub.GetBannerHeight(0), 1.2f * (40 + 100));
    EXPECT_TRUE(host.HasLog("GetBannerHeight: the canvas scale is 0; using 1"));
    screen.width = 0;
    Engine::Application::SetScreen(screen);
    // Height over width cannot be formed with a width of 0, so the factor falls back to 1 and the
    // result is 40 + 100 = 140.
    EXPECT_FLOAT_EQ(hub.GetBannerHeight(1), 140);
    EXPECT_TRUE(host.HasLog("GetBannerHeight: the screen width is 0; using the factor 1"));

    // The placeholder banner: a new canvas whose banner area is as high as the banner.
    screen.width = 1080;
    screen.height = 1920;
    screen.safeY = 0;
    Engine::Application::SetScreen(screen);
    hub.ShowWhiteBanner();
    Engine::GameObject* banner = host.Find("CanvasBanner/Banner");
    ASSERT_NE(banner, nullptr);
    const auto* rect = banner->GetComponent<Engine::RectTransform>();
    EXPECT_FLOAT_EQ(rect->sizeDelta.y, 100);
    EXPECT_FLOAT_EQ(rect->sizeDelta.x, 0);
    host.Step();
    // sizeDelta is set as soon as the banner is made; the rectangle computed from it is checked
    // after a step.
    EXPECT_FLOAT_EQ(rect->LocalRect().height, 100);
}

TEST_F(ServicesHubTest, PauseAndQuitStoreTheRecordsAndFlushBothStores) {
    ServicesController& hub = Load(R"({"abTestConfigs": []})");
    EXPECT_TRUE(hub.IsNewInstall());
    hub.GetServiceData()->isNoAdsReward = true;
    Pool::Get<PlayerSecret>()->gold = 12;
    host.Pause();
    host.Step();
    // The path is taken before Close so that the same file can be opened again. Reopening makes
    // the checks below read what was written to disk and not what was still in memory.
    const std::filesystem::path file = Engine::PlayerPrefs::Path();
    Engine::PlayerPrefs::Close();
    Engine::PlayerPrefs::Open(file);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("ServiceFirstTime", -1), 0);
    // Comparing the whole text pins the names, the order and the values of the stored fields. A
    // new field in the record changes this string.
    EXPECT_EQ(SecurityLocalPrefs::GetSecurityValue("ServiceData"),
              R"({"isNoAds":false,"isNoAdsReward":true,"isInterFallbackForReward":false,"timeCheckType":0})");
    std::string player = SecurityLocalPrefs::GetSecurityValue("PlayerData");
    EXPECT_NE(player.find(R"("gold":12)"), std::string::npos) << player;
    EXPECT_NE(player.find(R"("lastVersion":")" + Engine::Application::Version() + "\""), std::string::npos);

    // A quit stores again; the next launch is no longer a first one.
    Pool::Get<PlayerSecret>()->gold = 13;
    host.Quit();
    host.Step();
    Engine::PlayerPrefs::Close();
    Engine::PlayerPrefs::Open(file);
    EXPECT_NE(SecurityLocalPrefs::GetSecurityValue("PlayerData").find(R"("gold":13)"), std::string::npos);

    TestSupport::FrameworkHost again;
    assets.Apply();
    // The new host is pointed at the first one's file before its scene loads, so the hub starts on
    // the stored records as a second launch would.
    Engine::PlayerPrefs::Open(file);
    again.LoadSceneString(SceneWith({HubObject(), DataObject()}));
    auto* second = again.Find("EventController/Services")->GetComponent<ServicesController>();
    EXPECT_FALSE(second->IsNewInstall());
    EXPECT_TRUE(second->GetServiceData()->isNoAdsReward);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->gold, 13);
}

TEST_F(ServicesHubTest, DebugResetKeepsTheStoredPlayerData) {
    Load();
    Pool::Get<PlayerSecret>()->gold = 5;
    Controllers::Get<DataController>()->SaveData();
    // With this flag set, the save on pause must leave the player record alone. Gold is 5 in the
    // store and 0 in memory, so a write would show as 0.
    Pool::Get<Game>()->isDebugReset = true;
    Pool::Get<PlayerSecret>()->gold = 0;
    host.Pause();
    host.Step();
    EXPECT_NE(SecurityLocalPrefs::GetSecurityValue("PlayerData").find(R"("gold":5)"), std::string::npos);
}

TEST_F(ServicesHubTest, UnreadableRecordsAreKeptAsideAndTheStartUpGoesOn) {
    for (const char* key : {"PlayerData", "ServiceData"}) {
        SCOPED_TRACE(key);
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Journal().clear();
        // Deciphers, but is not the record's JSON.
        SecurityLocalPrefs::SetSecurityValue(key, R"({"level": "ten", "isNoAds": "yes")");
        // The text stored above has no closing brace, and its values have the wrong types as well,
        // so it deciphers but does not parse. It must be in the store before the scene loads and
        // reads it.
        Engine::PlayerPrefs::Save();
        fresh.LoadSceneString(SceneWith({HubObject(), DataObject(), RecorderObject()}));
        fresh.Step();

        auto* hub = fresh.Find("EventController/Services")->GetComponent<ServicesController>();
        EXPECT_TRUE(hub->IsInitAwake());
        EXPECT_GT(SeenCount(std::string(EventList::NONE)), 0); // the data controller's start ran
        int errors = 0;
        for (const auto& line : fresh.Logs()) {
            // Counting just the errors that quote this key shows that the bad record is reported
            // once, and leaves out errors about something else.
            if (line.type == Engine::LogType::Error &&
                line.message.find(std::string("\"") + key + "\"") != std::string::npos) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1);
        // The records start again from their defaults, level 1 and ads allowed, instead of taking
        // over parts of the bad text.
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 1);
        EXPECT_FALSE(hub->GetServiceData()->isNoAds);

        // The raw text is kept aside, enciphered, before the next save writes over it.
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(UnreadableValues::Folder())) {
            std::ifstream in(entry.path());
            std::string head, marked;
            std::getline(in, head);
            std::getline(in, marked);
            // A kept file starts with a line naming its key, followed by the enciphered text. The
            // folder may hold files for other keys, so the first line decides.
            if (head == std::string("key: ") + key) {
                // Deciphering has to give back the exact stored text, including its missing brace,
                // so that nothing of the player's data is lost.
                found = StringCipher::DecryptMarked(marked) == R"({"level": "ten", "isNoAds": "yes")";
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(ServicesHubTest, AdsMockAnswersThroughTheDispatcherAndWritesItsFile) {
    AdsMock mock(false);
    std::vector<AdsEventArgs> outcomes;
    auto record = [&](const AdsEventArgs& r) {
        outcomes.push_back(r);
    };
    mock.Load(AdsEnum::INTERSTITIAL, record);
    mock.Show(AdsEnum::REWARD, record);
    mock.Hide(AdsEnum::BANNER_BOTTOM);
    mock.SetOnClick(AdsEnum::BANNER_BOTTOM, nullptr);
    // No callback may run inside the call that caused it. The answers wait in the dispatcher until
    // the step.
    EXPECT_TRUE(outcomes.empty());
    host.Step();
    ASSERT_EQ(outcomes.size(), 2u);
    // Built with false, the mock fails the load and still completes the reward show without a
    // skip. The answers come in the order of the calls.
    EXPECT_FALSE(outcomes[0].isSuccess);
    EXPECT_TRUE(outcomes[1].isSuccess);
    EXPECT_FALSE(outcomes[1].isSkip);
    EXPECT_FALSE(mock.IsLoaded(AdsEnum::INTERSTITIAL));
    std::ifstream in(AdsMock::EventFilePath());
    std::vector<std::string> kinds;
    for (std::string line; std::getline(in, line);) {
        // The file holds one JSON object a line, so each line is parsed on its own.
        boost::json::object o = boost::json::parse(line).as_object();
        EXPECT_EQ(o.at("source").as_string(), "mock");
        kinds.emplace_back(o.at("kind").as_string());
    }
    // Four calls give four lines in call order. Hide and the click handler are written as well
    // although neither reports an outcome, and a null handler is accepted.
    EXPECT_EQ(kinds, (std::vector<std::string>{"load", "show", "hide", "set_on_click"}));
}

TEST_F(ServicesHubTest, AdvertisingIdentifierComesOnALaterFrameFromTheSetting) {
    Engine::BuildSettings::Set("advertising.id", "ad-id-1");
    ServicesController& hub = Load();
    // Right after loading the identifier is still empty; code that needs it has to wait for a
    // later frame.
    EXPECT_EQ(hub.UserIDFA(), "");
    host.Step();
    EXPECT_EQ(hub.UserIDFA(), "ad-id-1");
    EXPECT_TRUE(host.HasLog("advertisingId ad-id-1 , True , "));

    // An empty setting stands for a platform without an identifier. The request then ends with a
    // reason in the log.
    Engine::BuildSettings::Set("advertising.id", "");
    hub.RequestUserIdfa();
    host.Step(2);
    EXPECT_TRUE(host.HasLog("advertisingId  , False , not available on this platform"));
    // A stored identifier wins and nothing is asked.
    Engine::PlayerPrefs::SetString("UserIDFA", "stored-id");
    hub.RequestUserIdfa();
    // No step has run since the request, so the stored value was taken directly inside the call.
    EXPECT_EQ(hub.UserIDFA(), "stored-id");
}

TEST_F(ServicesHubTest, WaterfallGetterSortsTheAuthoredListOnce) {
    ServicesConfig config;
    for (double e : {1.0, 3.0, 2.0}) {
        EcpmAdConfig c;
        c.Ecpm = e;
        config.EcpmAds.push_back(c);
    }
    std::vector<EcpmAdConfig>& waterfall = config.GetEcpmAdsWaterfall();
    // The getter sorts the configuration's own list and returns a reference to it, so a change
    // through either one is seen through the other.
    EXPECT_EQ(&waterfall, &config.EcpmAds);
    EXPECT_EQ(config.EcpmAds[0].Ecpm, 3);
    EXPECT_EQ(config.EcpmAds[1].Ecpm, 2);
    EXPECT_EQ(config.EcpmAds[2].Ecpm, 1);
    // A second sort would move this 0 to the end and put 2 first. Finding 0 still in front shows
    // that the order was left as it was.
    config.EcpmAds[0].Ecpm = 0; // not sorted again
    EXPECT_EQ(config.GetEcpmAdsWaterfall()[0].Ecpm, 0);
}

TEST_F(ServicesHubTest, UtilityOperations) {
    // The major number times 1000 plus the minor one: 14 * 1000 + 5 = 14005. A third part is
    // ignored, so "16.1.2" gives 16001.
    EXPECT_EQ(ServicesController::GetIntDeviceVerion("14.5"), 14005);
    EXPECT_EQ(ServicesController::GetIntDeviceVerion("16.1.2"), 16001);
    // Without a minor part there is no number to build, and the call throws, so a caller has to be
    // ready for a version such as "16".
    EXPECT_THROW(ServicesController::GetIntDeviceVerion("16"), std::invalid_argument);
    // A space becomes %20 and a literal plus becomes %2B, so the two stay distinct after decoding.
    EXPECT_EQ(ServicesController::MyEscapeURL("a b+c&d"), "a%20b%2Bc%26d");
}

} // namespace

namespace {

TEST_F(ServicesHubTest, TrackingFormIsPostedWithItsFieldsInOrder) {
    TestSupport::LoopbackServer server;
    server.PointSettingsHere();
    ServicesController& hub = Load();
    hub.SendATTAnalytic("att allow&go");
    host.Step(3);
    std::vector<std::string> records = server->Records();
    auto it = std::find_if(records.begin(), records.end(), [](const std::string& line) {
        // The server may have recorded other requests from the start-up, so the upload is looked
        // up by its path and not by its position.
        return line.find("\"path\":\"/sendAnalyticEvent.php\"") != std::string::npos;
    });
    ASSERT_NE(it, records.end());
    boost::json::object form = boost::json::parse(*it).as_object().at("form").as_object();
    // The space and the ampersand come back unchanged. An unescaped ampersand would have split the
    // value into two fields.
    EXPECT_EQ(form.at("data[eventName]").as_string(), "att allow&go");
    EXPECT_EQ(form.at("data[bundleId]").as_string(), Engine::Application::Identifier());
    EXPECT_EQ(form.at("data[appVersion]").as_string(), Engine::Application::Version());
    EXPECT_EQ(form.at("data[deviceVersion]").as_string(), Engine::Application::OperatingSystem());
    EXPECT_EQ(form.at("data[deviceModel]").as_string(), Engine::Application::DeviceModel());
    // The client's connections close before the server stops.
    Engine::WebClient::Reset();
}

TEST_F(ServicesHubTest, TheTrackingFormAndTheServerTimeGoToTheConfiguredServer) {
    TestSupport::LoopbackServer server;
    server->SetTime(1600000000);
    server.PointSettingsHere();
    ServicesController& hub = Load();
    hub.SendATTAnalytic("att_allow");
    // The mode must be online before the request, since the default one answers without asking a
    // server.
    hub.TimeServer()->SetCheckType(TimeCheckType::AllOnline);
    std::vector<bool> answers;
    hub.TimeServer()->RequestTimeNow([&](bool ok) { answers.push_back(ok); });
    host.Step(2);
    EXPECT_EQ(answers, std::vector<bool>{true});
    // 1600000000 seconds after the start of 1970 are 12:26:40 UTC on 13 September 2020, so the
    // time held is the server's and not the machine's.
    EXPECT_EQ(hub.TimeServer()->GetTimeNow(), DateTime(2020, 9, 13, 12, 26, 40, 0, DateTimeKind::Utc));
    const std::vector<std::string> records = server->Records();
    const bool posted = std::any_of(records.begin(), records.end(), [](const std::string& r) {
        return r.find(R"("path":"/sendAnalyticEvent.php")") != std::string::npos &&
               r.find(R"("data[eventName]":"att_allow")") != std::string::npos;
    });
    EXPECT_TRUE(posted);
    // The client's connections close before the server stops.
    Engine::WebClient::Reset();
}

TEST_F(ServicesHubTest, ADevelopmentRunAsksTheServerWithoutChangingTheStoredMode) {
    struct Case {
        const char* checkMode;
        const char* askLocation;
        int timeRequests;
        int locationRequests;
    };
    // Out of the box the stored mode never asks; the run's settings ask the time on the automatic
    // routine and the location once.
    assets.Write("config/services.json", "{}");
    // An empty mode leaves the stored offline one in force, "online" asks for the time once and
    // "offline" does not. The location setting is separate, so the last case still asks for the
    // location.
    for (const Case& c : {Case{"", "0", 0, 0}, Case{"online", "1", 1, 1}, Case{"offline", "1", 0, 1}}) {
        SCOPED_TRACE(c.checkMode);
        TestSupport::LoopbackServer server;
        server->SetTime(1600000000);
        server->SetCountry("DE");
        {
            // The inner block ends the host's life before the server's, so the server is still
            // there for as long as the hub may use it.
            TestSupport::FrameworkHost fresh;
            assets.Apply();
            server.PointSettingsHere();
            Engine::BuildSettings::Set("time_server.check_mode", c.checkMode);
            Engine::BuildSettings::Set("location.ask_at_start", c.askLocation);
            fresh.LoadSceneString(SceneWith({HubObject(), DataObject()}));
            Engine::Debug::SetFilterLogType(Engine::LogType::Log);
            auto& hub = *fresh.Find("EventController/Services")->GetComponent<ServicesController>();
            fresh.Step(3);
            int time = 0, location = 0;
            for (const std::string& r : server->Records()) {
                time += r.find(R"("path":"/helper/get_time_utc")") != std::string::npos;
                location += r.find(R"("path":"/json/")") != std::string::npos;
            }
            EXPECT_EQ(time, c.timeRequests);
            EXPECT_EQ(location, c.locationRequests);
            // A time counts as held just when the server was asked; the offline cases must not
            // claim to have one.
            EXPECT_EQ(hub.TimeServer()->IsHaveTimeNow(), c.timeRequests > 0);
            EXPECT_EQ(fresh.HasLog("Location: DE (region \"gdpr\")"), c.locationRequests > 0);
            hub.SaveData();
            // The run's setting steers this run alone. Even after a save, the record in memory and
            // the stored one keep the offline mode, so the next run without the setting does not
            // ask.
            EXPECT_EQ(hub.GetServiceData()->timeCheckType, TimeCheckType::AllOffline);
            EXPECT_EQ(hub.DataSecure()->GetObject(ServicesController::SERVICE_DATA_KEY, ServiceData{}).timeCheckType,
                      TimeCheckType::AllOffline);
            Engine::WebClient::Reset();
        }
    }
}

TEST_F(ServicesHubTest, EachAdsDoneStartsALoadingLoopUnlessNoAdsIsStored) {
    Engine::Application::SetEditor(true);
    ServicesController& hub = Load();
    auto ads = ScriptAds(hub);
    // The extra 0.05 s makes sure that the load due at 6 has happened before the event is raised.
    RunUntil(6.05); // the loop started at creation loads at 3 and 6
    EXPECT_EQ(ads->Count("load", AdsEnum::INTERSTITIAL), 2);
    EventController::RaiseEvent(Service::INIT_AD_DONE);
    EXPECT_EQ(ads->Count("load", AdsEnum::BANNER_BOTTOM), 1);
    EXPECT_EQ(ads->Count("show", AdsEnum::BANNER_BOTTOM), 1);
    EXPECT_EQ(ads->Count("load", AdsEnum::INTERSTITIAL), 3); // the new loop loads at once
    RunUntil(8.5);
    EXPECT_EQ(ads->Count("load", AdsEnum::INTERSTITIAL), 3);
    RunUntil(9.5);
    // The first loop loads again at 9 and the one started at about 6.05 at about 9.05, so the
    // count goes from 3 to 5 between 8.5 and 9.5.
    EXPECT_EQ(ads->Count("load", AdsEnum::INTERSTITIAL), 5); // two loops side by side
    EXPECT_EQ(ads->Count("load", AdsEnum::REWARD), 5);

    hub.GetServiceData()->isNoAds = true;
    EventController::RaiseEvent(Service::INIT_AD_DONE);
    // A third loop would load at once and raise the count above 5. The two running loops are not
    // due again until about 12, so stopping at 11.5 keeps their loads out of the check.
    RunUntil(11.5);
    EXPECT_EQ(ads->Count("load", AdsEnum::BANNER_BOTTOM), 1);
    EXPECT_EQ(ads->Count("load", AdsEnum::INTERSTITIAL), 5);
}

TEST_F(ServicesHubTest, SocialSdkSetUpReportsItsOutcomeAndRefusesASecondStart) {
    struct Case {
        SocialSdkInitOutcome outcome;
        SdkState state;
        const char* line;
    };
    for (const Case& c : {Case{SocialSdkInitOutcome::Succeed, SdkState::Initialized, "Facebook init done"},
                          Case{SocialSdkInitOutcome::Fail, SdkState::NotInit, "Facebook init fail"}}) {
        SCOPED_TRACE(c.line);
        // The SDK's state is shared by the whole process, so the outcome of the first case has to
        // be cleared before the second one starts.
        SocialSdk::Reset();
        SocialSdk::SetInitDelay(std::chrono::milliseconds{0});
        SocialSdk::SetInitOutcome(c.outcome);
        host.ClearLogs();
        SetUpFacebookModule module;
        std::vector<bool> results;
        module.Init([&](bool ok) { results.push_back(ok); });
        EXPECT_EQ(module.GetState(), SdkState::Initializing);
        // This call comes while the first is still under way. It is refused with a log line and
        // its callback does not run, which is why results holds one entry at the end.
        module.Init([&](bool ok) { results.push_back(ok); });
        EXPECT_TRUE(host.HasLog("Call Init Facebook while initializing"));
        SocialSdk::WaitForInitWorker();
        // The worker has finished by now, but the module's callback runs on the main thread during
        // this step.
        host.Step();
        // A failure takes the state back to NotInit instead of leaving it at Initializing, where a
        // further start would be refused.
        EXPECT_EQ(module.GetState(), c.state);
        EXPECT_EQ(results, std::vector<bool>{c.state == SdkState::Initialized});
        EXPECT_TRUE(host.HasLog(c.line));
        EXPECT_TRUE(host.HasLog("Facebook AppID: tovik-local-app"));
    }
}

} // namespace
