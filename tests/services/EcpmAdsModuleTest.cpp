// The eCPM waterfall over scripted sources: which source loads when, and which one shows.
#include "HubFixture.h"

#include "services/ads/EcpmAdsModule.h"

using namespace Tovik;
using namespace HubTest;

namespace {

// Supplies the module with a component from a loaded scene and with sources whose state the test
// controls. Time moves only when a test steps the host, so load times are repeatable.
class EcpmAdsModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadSceneString(R"({"objects": [{"name": "Runner"}]})");
        runner = &host.Find("Runner")->AddComponent<Engine::Component>();
    }
    std::shared_ptr<ScriptedAds> Source(const std::string& name, double ecpm) {
        auto s = std::make_shared<ScriptedAds>(name, ecpm);
        // A second owner beside the module, so a source's calls can still be read after the module
        // is gone.
        all.push_back(s);
        return s;
    }
    // "B@0" for every load, by name and real time, in order.
    std::vector<std::string> Loads() const {
        // Time comes first in the pair, so sorting orders loads by time and falls back to the name
        // when two are equal.
        std::vector<std::pair<double, std::string>> loads;
        for (const auto& s : all) {
            for (const auto& c : s->calls) {
                if (c.what == "load") {
                    loads.push_back({c.realTime, s->m_Name});
                }
            }
        }
        std::sort(loads.begin(), loads.end());
        std::vector<std::string> out;
        for (const auto& [t, name] : loads) {
            char buffer[32];
            // Rounding to a tenth hides the small overshoot of a wait that ends on a frame
            // boundary.
            std::snprintf(buffer, sizeof buffer, "%s@%.1f", name.c_str(), t);
            out.push_back(buffer);
        }
        return out;
    }
    // Steps of 0.01 s keep that overshoot well below the rounding.
    void RunFor(double seconds) { host.AdvanceTime(seconds, 0.01); }

    TestSupport::FrameworkHost host;
    // Owned by the scene. The modules are locals of the tests, so they are destroyed before the
    // host and never outlive it.
    Engine::Component* runner = nullptr;
    std::vector<std::shared_ptr<ScriptedAds>> all;
};

using Lines = std::vector<std::string>;
constexpr AdsEnum INTER = AdsEnum::INTERSTITIAL;

TEST_F(EcpmAdsModuleTest, OffModeForwardsEverythingToTheDefaultSource) {
    auto def = Source("default", 1);
    auto b = Source("B", 9);
    // B is loaded and has the higher eCPM, yet with eCPM mode off it is not consulted: IsLoaded is
    // false because the default source has nothing.
    b->loaded.insert(INTER);
    EcpmAdsModule module(runner, def, {b});
    EXPECT_FALSE(module.IsUseEcpm(INTER));
    int outcomes = 0;
    module.Load(INTER, [&](const AdsEventArgs&) { ++outcomes; });
    module.Show(INTER, [&](const AdsEventArgs&) { ++outcomes; });
    EXPECT_FALSE(module.IsLoaded(INTER));
    // Outcomes travel through the dispatcher, so the two callbacks are counted after a frame.
    host.Step();
    EXPECT_EQ(outcomes, 2);
    EXPECT_EQ(def->calls.size(), 2u);
    EXPECT_TRUE(b->calls.empty());
}

TEST_F(EcpmAdsModuleTest, WaterfallLoadsOneSourceEveryTwoAndAHalfRealSeconds) {
    Engine::Time::SetTimeScale(0); // real time, not game time
    auto def = Source("default", 0);
    auto a = Source("A", 9);
    // A has the best eCPM but no unit for this placement. It is passed over without using up a
    // wait, which is why B loads at 0.0.
    a->noUnit.insert(INTER);
    auto b = Source("B", 5);
    auto c = Source("C", 4);
    auto d = Source("D", 3);
    EcpmAdsModule module(runner, def, {a, b, c, d});
    module.SetUseEcpm(INTER, true);
    bool called = false;
    module.Load(INTER, [&](const AdsEventArgs&) { called = true; });
    EXPECT_TRUE(module.IsLoadRunning());
    // Just short of the first wait; the next 0.2 s crosses 2.5.
    RunFor(2.4);
    EXPECT_EQ(Loads(), (Lines{"B@0.0"}));
    RunFor(0.2);
    EXPECT_EQ(Loads(), (Lines{"B@0.0", "C@2.5"}));
    // Brings the total to 7.6 s, past D's load at 5.0 and the wait that ends at 7.5.
    RunFor(5);
    EXPECT_EQ(Loads(), (Lines{"B@0.0", "C@2.5", "D@5.0"}));
    EXPECT_FALSE(module.IsLoadRunning()); // ended after the wait that followed D
    EXPECT_FALSE(called);                 // the eCPM-mode load callback is never called
}

TEST_F(EcpmAdsModuleTest, ASourceLoadedHigherUpEndsTheWalkAtTheNextStep) {
    auto def = Source("default", 0);
    auto b = Source("B", 5);
    auto c = Source("C", 4);
    auto d = Source("D", 3);
    EcpmAdsModule module(runner, def, {b, c, d});
    module.SetUseEcpm(INTER, true);
    module.Load(INTER, nullptr);
    RunFor(1);
    // The walk looks again when its wait ends at 2.5 s, finds B loaded and stops, so C and D are
    // not asked.
    b->loaded.insert(INTER); // finishes during the wait after its load
    RunFor(5);
    EXPECT_EQ(Loads(), (Lines{"B@0.0"}));
    EXPECT_TRUE(host.HasLog("INTERSTITIAL Already Loaded ads ecpm: 5"));
    EXPECT_FALSE(module.IsLoadRunning());
}

TEST_F(EcpmAdsModuleTest, DefaultSourceWithBetterEcpmStopsTheWalkButNotATie) {
    for (double bEcpm : {3.0, 5.0}) {
        SCOPED_TRACE(bEcpm);
        // Sources from the previous round would otherwise be counted in Loads.
        all.clear();
        host.ClearLogs();
        auto def = Source("default", 5);
        def->loaded.insert(INTER);
        auto b = Source("B", bEcpm);
        EcpmAdsModule module(runner, def, {b});
        module.SetUseEcpm(INTER, true);
        // The first step of the walk runs inside Load, so the result can be checked without
        // stepping a frame.
        module.Load(INTER, nullptr);
        // At 3 against 5 the loaded default wins and nothing is requested. At 5 against 5 it is
        // not better, so B still loads.
        if (bEcpm < 5) {
            EXPECT_TRUE(Loads().empty());
            EXPECT_TRUE(host.HasLog("INTERSTITIAL Already Loaded default ads better ecpm: 5"));
        } else {
            EXPECT_EQ(Loads(), (Lines{"B@0.0"}));
            EXPECT_TRUE(host.HasLog("INTERSTITIAL Load ads ecpm:5"));
        }
    }
}

TEST_F(EcpmAdsModuleTest, ASecondLoadReplacesTheRunningWalk) {
    auto def = Source("default", 0);
    auto b = Source("B", 5);
    auto c = Source("C", 4);
    EcpmAdsModule module(runner, def, {b, c});
    module.SetUseEcpm(INTER, true);
    module.SetUseEcpm(AdsEnum::REWARD, true);
    module.Load(INTER, nullptr);
    RunFor(1);
    // One walk is shared by all placements: starting REWARD at 1 s drops the INTERSTITIAL walk,
    // which would have loaded C at 2.5 s. The new one loads B at once and C at 3.5 s.
    module.Load(AdsEnum::REWARD, nullptr);
    RunFor(6);
    EXPECT_EQ(b->Count("load", INTER), 1);
    EXPECT_EQ(c->Count("load", INTER), 0); // the first walk never resumed
    EXPECT_EQ(c->Count("load", AdsEnum::REWARD), 1);
}

TEST_F(EcpmAdsModuleTest, ShowPicksTheLoadedSourceWithTheHighestEcpm) {
    struct Case {
        double cEcpm;
        bool defaultLoaded;
        const char* shown;
    };
    // 5 against 4 shows C, and a tie at 4 goes to the default. With the default not loaded, C
    // shows although the eCPMs are equal.
    for (const Case& k : {Case{5, true, "C"}, Case{4, true, "default"}, Case{4, false, "C"}}) {
        SCOPED_TRACE(k.shown);
        all.clear();
        auto def = Source("default", 4);
        if (k.defaultLoaded) {
            def->loaded.insert(INTER);
        }
        // Has the highest eCPM but is never loaded, so it must not be chosen.
        auto b = Source("B", 6);
        auto c = Source("C", k.cEcpm);
        c->loaded.insert(INTER);
        EcpmAdsModule module(runner, def, {b, c});
        module.SetUseEcpm(INTER, true);
        EXPECT_TRUE(module.IsLoaded(INTER));
        module.Show(INTER, nullptr);
        // Checks every source, so a second show by a source that lost would fail too.
        for (const auto& s : all) {
            EXPECT_EQ(s->Count("show", INTER), s->m_Name == k.shown ? 1 : 0) << s->m_Name;
        }
    }
}

TEST_F(EcpmAdsModuleTest, DestroyingTheModuleStopsItsWalk) {
    auto def = Source("default", 0);
    auto b = Source("B", 5);
    auto c = Source("C", 4);
    {
        EcpmAdsModule module(runner, def, {b, c});
        module.SetUseEcpm(INTER, true);
        module.Load(INTER, nullptr);
    }
    // The runner and the sources are still alive and frames go on, so a surviving walk would load
    // C at 2.5 s.
    RunFor(6);
    EXPECT_EQ(Loads(), (Lines{"B@0.0"}));
}

} // namespace
