/*
 * Exercises the analytics back ends from the push down to what they leave behind. The Facebook
 * sink holds pushes until the social SDK is ready, then hands them to the SDK, which writes JSON
 * lines to an event file that the tests read back. Initialisation has two stages, a worker thread
 * and then the main-thread dispatcher, so a test has to wait for the first before it drains the
 * second. The SDK, the dispatcher and the build settings are process-wide, which is why the
 * fixture resets them on both sides of a test. The mock sink and the base event class need none of
 * that and are checked through log text and return values.
 */
#include "ServiceTestSupport.h"
#include "common/TestLog.h"
#include "data/JsonConvert.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/MainThreadDispatcher.h"
#include "services/analytics/AnalyticEvent.h"
#include "services/analytics/AnalyticEventMock.h"
#include "services/analytics/AnalyticParamsText.h"
#include "services/analytics/FBAnalyticEvent.h"
#include "services/analytics/SocialSdk.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <chrono>

using Tovik::AnalyticParams;
using Tovik::SocialSdk;

namespace {

class SocialSinkTest : public ::testing::Test {
protected:
    // The delay is set after Reset, and the tests below do the same whenever they reset the SDK
    // and expect another initialisation to finish.
    void SetUp() override {
        Engine::MainThreadDispatcher::Clear();
        SocialSdk::Reset();
        Engine::BuildSettings::Set("social.app_id", "test-app");
        Engine::BuildSettings::Set("social.client_token", "test-token");
        SocialSdk::SetInitDelay(std::chrono::milliseconds{0});
    }
    void TearDown() override {
        SocialSdk::Reset();
        Engine::MainThreadDispatcher::Clear();
        Engine::BuildSettings::Reset();
    }

    // Runs an initialisation to its end, the way the frame loop would deliver it.
    bool InitSdk() {
        // True means that the callback ran, not that the SDK started: a failed initialisation also
        // returns true, so callers check IsInitialized as well. The wait has to come before
        // ExecutePending, otherwise the queue could be drained before the worker has posted its
        // completion. The callback holds a reference to this local, so it must not run after the
        // function returns.
        bool completed = false;
        SocialSdk::Init(SocialSdk::SettingsOptions(), [&] { completed = true; });
        SocialSdk::WaitForInitWorker();
        Engine::MainThreadDispatcher::ExecutePending();
        return completed;
    }

    // Keeps the app_event lines in file order and skips other kinds, such as the activate_app line
    // that ActivateApp writes.
    std::vector<boost::json::object> SentEvents() const {
        std::vector<boost::json::object> events;
        for (const auto& line : ServiceTest::ReadLines(SocialSdk::EventFilePath())) {
            auto object = boost::json::parse(line).as_object();
            if (object.at("kind") == "app_event") {
                events.push_back(object);
            }
        }
        return events;
    }

    // TearDown runs before these members are destroyed, so the SDK is reset while the temporary
    // folder still exists.
    ServiceTest::TempDataFolder m_Folder;
    TestSupport::LogCapture m_Log;
};

std::shared_ptr<AnalyticParams>
Params(std::initializer_list<std::pair<boost::json::string_view, boost::json::value_ref>> init) {
    // A value_ref merely refers to the values in the caller's braces, so the map is built here,
    // while those temporaries are alive. Storing the list for later would leave dangling
    // references.
    return std::make_shared<AnalyticParams>(init);
}

TEST_F(SocialSinkTest, HoldsPushesBackUntilTheSdkIsReadyThenSendsThemInOrder) {
    Tovik::FBAnalyticEvent sink;
    auto first = Params({{"level", 1}});
    sink.PushEvent("a", 1, first);
    sink.PushEvent("b", 2.5f, nullptr);
    sink.PushEvent("c", 1, Params({{"count", 3}}));
    // The held push keeps the caller's map, so a later change still reaches the back end.
    (*first)["level"] = 7;
    EXPECT_EQ(sink.CachedEvents().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(SocialSdk::EventFilePath()));

    ASSERT_TRUE(InitSdk());
    ASSERT_TRUE(SocialSdk::IsInitialized());
    // The drain comes before the push of d, so the held events a, b and c reach the file ahead of
    // it.
    sink.PushCachedEvents();
    sink.PushEvent("d", 1, nullptr);

    // Comparing the whole log fixes the order and rules out extra messages: three refusals, the
    // cache count, then one line per event sent.
    EXPECT_EQ(m_Log.Messages(), (std::vector<std::string>{
                                    "Push Facebook Event Failed: a",
                                    "Push Facebook Event Failed: b",
                                    "Push Facebook Event Failed: c",
                                    "Push Facebook CachedEvents: 3",
                                    "Push Facebook Event: a, 1",
                                    "Push Facebook Event: b, 2.5",
                                    "Push Facebook Event: c, 1",
                                    "Push Facebook Event: d, 1",
                                }));
    EXPECT_TRUE(sink.CachedEvents().empty());
    auto sent = SentEvents();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].at("event"), "a");
    EXPECT_EQ(sent[0].at("params").at("level"), 7);
    // 2.5 is exact in both float and double, so the comparison needs no tolerance.
    EXPECT_EQ(sent[1].at("valueToSum").to_number<double>(), 2.5);
    EXPECT_TRUE(sent[1].at("params").is_null());
    EXPECT_EQ(sent[2].at("params").at("count"), 3);
    EXPECT_EQ(sent[3].at("event"), "d");
}

// "held" is pushed while the sink is enabled but the SDK is not ready, so it is cached. "dropped"
// and "dropped-too" are pushed while the sink is disabled, and enabling it again does not bring
// them back.
TEST_F(SocialSinkTest, DisabledPushesAreLostAndTheCacheIsKeptUntilItCanBeSent) {
    Tovik::FBAnalyticEvent sink;
    sink.PushEvent("held", 1, nullptr);
    sink.SetIsDisable(true);
    sink.PushEvent("dropped", 1, nullptr);
    ASSERT_TRUE(InitSdk());
    sink.PushCachedEvents(); // disabled: neither sent nor cleared
    EXPECT_EQ(sink.CachedEvents().size(), 1u);
    sink.PushEvent("dropped-too", 1, nullptr);

    sink.SetIsDisable(false);
    sink.PushCachedEvents();
    auto sent = SentEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("event"), "held");
    EXPECT_EQ(m_Log.Count("Push Facebook Event: dropped, 1"), 0);
}

// The missing count line shows that readiness is checked before anything is logged or sent.
TEST_F(SocialSinkTest, DrainingBeforeTheSdkIsReadyLeavesTheCacheAlone) {
    Tovik::FBAnalyticEvent sink;
    sink.PushEvent("a", 1, nullptr);
    sink.PushCachedEvents();
    EXPECT_EQ(sink.CachedEvents().size(), 1u);
    EXPECT_FALSE(m_Log.Contains("Push Facebook CachedEvents: 1"));
}

TEST_F(SocialSinkTest, InitialisationOutcomes) {
    // Completion comes only through the dispatcher, never on the worker thread.
    bool completed = false;
    SocialSdk::Init(SocialSdk::SettingsOptions(), [&] { completed = true; });
    SocialSdk::WaitForInitWorker();
    // The worker has finished by now, yet neither the callback nor the ready flag has changed;
    // both wait for ExecutePending.
    EXPECT_FALSE(completed);
    EXPECT_FALSE(SocialSdk::IsInitialized());
    Engine::MainThreadDispatcher::ExecutePending();
    EXPECT_TRUE(completed && SocialSdk::IsInitialized());

    SocialSdk::Reset();
    SocialSdk::SetInitDelay(std::chrono::milliseconds{0});
    // A failure still calls the completion, so a caller learns the result from IsInitialized and
    // not from being called.
    SocialSdk::SetInitOutcome(Tovik::SocialSdkInitOutcome::Fail);
    EXPECT_TRUE(InitSdk());
    EXPECT_FALSE(SocialSdk::IsInitialized());

    SocialSdk::Reset();
    SocialSdk::SetInitOutcome(Tovik::SocialSdkInitOutcome::Never);
    EXPECT_FALSE(InitSdk());
    // An empty queue tells "no completion was posted" apart from "posted but not yet delivered".
    EXPECT_FALSE(Engine::MainThreadDispatcher::HasPending());

    // Without credentials the SDK cannot start, and says which settings to fill in.
    SocialSdk::Reset();
    SocialSdk::SetInitDelay(std::chrono::milliseconds{0});
    // A blank id counts as missing, even though the key is set.
    Engine::BuildSettings::Set("social.app_id", " ");
    EXPECT_TRUE(InitSdk());
    EXPECT_FALSE(SocialSdk::IsInitialized());
    EXPECT_TRUE(
        m_Log.Contains("Social SDK: no app id or client token; set social.app_id and social.client_token "
                       "in assets/config/build.json"));
}

TEST_F(SocialSinkTest, ResetCancelsACompletionStillUnderWayAndTheTokenIsNeverWritten) {
    // The long delay keeps the first initialisation under way when the second Init and the Reset
    // arrive.
    SocialSdk::SetInitDelay(std::chrono::milliseconds{10'000});
    bool completed = false;
    SocialSdk::Init(SocialSdk::SettingsOptions(), [&] { completed = true; });
    SocialSdk::Init(SocialSdk::SettingsOptions(), [&] { ADD_FAILURE() << "second Init must be ignored"; });
    const auto resetStart = std::chrono::steady_clock::now();
    SocialSdk::Reset(); // must not wait out the delay
    // Five seconds is half the delay: enough slack for a slow machine, yet too short for a Reset
    // that sat the delay out.
    EXPECT_LT(std::chrono::steady_clock::now() - resetStart, std::chrono::seconds(5))
        << "Reset waited for the 10 s initialisation delay";
    Engine::MainThreadDispatcher::ExecutePending();
    EXPECT_FALSE(completed);

    SocialSdk::SetInitDelay(std::chrono::milliseconds{0});
    // The SDK can be initialised again after a cancelled run.
    ASSERT_TRUE(InitSdk());
    SocialSdk::ActivateApp();
    SocialSdk::LogAppEvent("e", std::nullopt, nullptr);
    auto lines = ServiceTest::ReadLines(SocialSdk::EventFilePath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(boost::json::parse(lines[0]).at("kind"), "activate_app");
    EXPECT_TRUE(boost::json::parse(lines[1]).at("valueToSum").is_null());
    // The raw text is searched, so the token would be found under whatever key it was written.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("test-token"), std::string::npos);
    }
}

// The pushed value (3 or 1) does not appear in the line. Parameters keep the order they were given
// in, 0.1f prints as 0.1 without the digits that widening to double would add, and 2.0 keeps its
// decimal point. Once disabled, the mock logs neither pushes nor properties.
TEST(AnalyticEventMock, WritesEachPushAndPropertyAsOneLine) {
    TestSupport::LogCapture log;
    Tovik::AnalyticEventMock mock;
    mock.PushEvent("none", 3, nullptr);
    mock.PushEvent("mixed", 1,
                   Params({{"level", 4},
                           {"version", "t_v2"},
                           {"time", Tovik::JsonConvert::ToValue(0.1f)},
                           {"share", 2.0},
                           {"ok", true}}));
    mock.SetUserProperty("AB_Version", "t_v2");
    mock.SetIsDisable(true);
    mock.PushEvent("off", 1, nullptr);
    mock.SetUserProperty("off", "x");
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "AnalyticMockEvent none: null",
                  R"(AnalyticMockEvent mixed: {"level":4,"version":"t_v2","time":0.1,"share":2.0,"ok":true})",
                  "AnalyticMock SetUserProperty: AB_Version; t_v2",
              }));
}

// Extends the base map instead of building its own. This relies on the base returning a fresh map
// per call, otherwise "level" would leak into other events.
class LevelEvent : public Tovik::TrackingEvent::AnalyticEvent {
public:
    std::string Name() const override { return "LEVEL"; }
    Tovik::AnalyticParamsPtr GetParams() const override {
        auto params = AnalyticEvent::GetParams();
        (*params)["level"] = 3;
        return params;
    }
};

TEST(AnalyticEvent, BaseGivesDefaultsAndAFreshMapPerCall) {
    Tovik::TrackingEvent::AnalyticEvent base;
    EXPECT_EQ(base.Name(), "EVENT");
    EXPECT_EQ(base.GetValue(), 1.0f);
    auto a = base.GetParams();
    auto b = base.GetParams();
    ASSERT_TRUE(a && b);
    // Compares addresses, not contents. Both pointers are still held, so a reused address cannot
    // blur the result.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->empty());

    LevelEvent level;
    // Calls go through a base reference to show that the overrides are reached by virtual
    // dispatch.
    const Tovik::TrackingEvent::AnalyticEvent& asBase = level;
    EXPECT_EQ(asBase.Name(), "LEVEL");
    EXPECT_EQ(Tovik::AnalyticParamsText::ToJson(asBase.GetParams().get()), R"({"level":3})");
}

} // namespace
