/*
 * Starts an AB test controller inside a small scene and checks which hook actions it runs, what it
 * stores and what it logs. Stored variants go into the preferences and the test list into
 * config/services.json before the scene loads; one host step then runs the start-up that picks the
 * current test and applies it. The hooked controller writes each call into a static list, so order
 * and arguments can be compared afterwards. Several cases build a second host of their own, and
 * their logs must be read from that host.
 */
#include "services/abtest/ABTestController.h"
#include "HubFixture.h"
#include "data/Game.h"
#include "data/IDataService.h"
#include "data/SecurityLocalPrefs.h"
#include "debug/CheatCode.h"
#include "engine/core/Application.h"
#include "engine/store/PlayerPrefs.h"
#include "framework/Controllers.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"

#include <gtest/gtest.h>

using namespace Tovik;
using HubTest::Journal;

namespace {

// The controller with hook tables filled: one result and one update action per test, each
// journalled, and an override table the test sets.
struct Hooks {
    // Static because the scene creates the controller by its type name, so a test holds no
    // instance to ask. It outlives each case and has to be cleared by hand before the calls of
    // interest.
    static inline std::vector<std::string> calls;
    // Read when the controller asks for its table, so it must be set before the scene starts.
    static inline ABOverrideTable overrides;
};

// Position i in both action lists belongs to test i of the configuration, which is why the journal
// lines carry the index.
class HookedABTestController : public ABTestController {
public:
    std::vector<std::function<void()>> GetListResultAction() override {
        std::vector<std::function<void()>> list;
        // Three entries, to match ThreeTests. A number of update actions that differs from the
        // number of tests can end the run with an error, as the case with the empty tables shows.
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value: the action runs long after the loop variable is
            // gone.
            list.push_back([i] { Hooks::calls.push_back("result " + std::to_string(i)); });
        }
        return list;
    }
    std::vector<std::function<void(int)>> GetListUpdateAbAction() override {
        std::vector<std::function<void(int)>> list;
        for (int i = 0; i < 3; ++i) {
            list.push_back([i](int v) {
                Hooks::calls.push_back("update " + std::to_string(i) + " v" + std::to_string(v));
            });
        }
        return list;
    }
    ABOverrideTable GetDictOverrideResult() override { return Hooks::overrides; }
};

// Builds one test entry with equal weights. Key t_100 with variants t_100_v1 and t_100_v2 gives
// two event names and the ratio list 1,1. IsActive is false so that start-up draws no variant and
// the stored integers alone decide what a user holds. The text is pasted in unescaped, so keys and
// names must not contain quotes.
std::string TestJson(const std::string& key, const std::vector<std::string>& variants) {
    std::string list, ratio;
    for (size_t i = 0; i < variants.size(); ++i) {
        // The inner parentheses make the right operand a std::string; without them two C strings
        // would be added, which does not compile.
        list += (i ? "," : "") + ("\"" + variants[i] + "\"");
        ratio += i ? ",1" : "1";
    }
    return R"({"KeyName": ")" + key + R"(", "IsActive": false, "ListEventsAB": [)" + list +
           R"(], "ListRandomRatio": [)" + ratio + "]}";
}

// Lists the tests from oldest to newest, with the dates 100, 200 and 300 as the number at the end
// of each key. The expected indexes 0, 1 and 2 all depend on this order.
std::string ThreeTests() {
    return R"({"abTestConfigs": [)" + TestJson("t_100", {"t_100_v1", "t_100_v2"}) + "," +
           TestJson("t_200", {"t_200_v1", "t_200_v2"}) + "," + TestJson("t_300", {"t_300_v1", "t_300_v2"}) +
           "]}";
}

class ABTestControllerTest : public HubTest::HubFixture {
protected:
    // The type has to be registered before a scene names it as a string. Both static hook tables
    // are emptied because they keep their content from one test to the next.
    void SetUp() override {
        HubFixture::SetUp();
        Engine::ComponentRegistry::Register<HookedABTestController>("HookedABTestController");
        Hooks::calls.clear();
        Hooks::overrides.clear();
    }

    // Writes the configuration first, then loads the scene, then steps once so that the components
    // start. It uses the fixture's own host, and the controller type can be swapped to run the
    // base class with its own tables.
    void Load(const std::string& servicesJson, const std::string& controllerType = "HookedABTestController") {
        assets.Write("config/services.json", servicesJson);
        host.LoadSceneString(R"({"objects": [
            {"name": "Modules", "components": [{"type": "ModuleController"}],
             "children": [{"name": "Cheat", "components": [{"type": "CheatCode"}]}]},
            {"name": "EventController", "components": [{"type": "EventController"}], "children": [)" +
                             HubTest::HubObject() + "," + HubTest::DataObject() + "," +
                             HubTest::RecorderObject() + R"(,
                {"name": "AB", "components": [{"type": ")" +
                             controllerType + R"("}]}]}]})");
        host.Step();
    }
    // Works only in scenes that contain the Modules object with its CheatCode child. The result
    // tests false when no entry has that label.
    _TovikModules::CheatCodeParamPtr Entry(std::string_view label) {
        return ModuleController::cheatCode()->GetCheatCodeParam(label);
    }
    // Counts exact name matches in the shared journal. The journal is filled through the recorder
    // object, so a zero means something only in scenes that include it.
    int Count(const char* name) const {
        int n = 0;
        for (const auto& s : Journal()) {
            n += s.name == name;
        }
        return n;
    }
    // Searches the fixture's host only; cases that build a fresh host have to scan that one's log
    // instead.
    bool HasErrorContaining(const std::string& text) const {
        for (const auto& line : host.Logs()) {
            if (line.type == Engine::LogType::Error && line.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ABTestControllerTest, CurrentTestIsTheLastHeldOneUnlessATesterForcedAnother) {
    struct Case {
        const char* forced; // nullptr: nothing stored
        const char* expected;
        int index;
    };
    // With t_100 = 0 and t_200 = 1 stored, the last held test is t_200, so index 1 is updated with
    // variant 1. Forcing t_300 selects index 2, which has nothing stored and falls to variant 0.
    // The unknown name t_999 is ignored and gives the same result as no forcing.
    const Case cases[] = {
        {nullptr, "update 1 v1", 1}, {"t_300", "update 2 v0", 2}, {"t_999", "update 1 v1", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forced ? c.forced : "none");
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Hooks::calls.clear();
        // Stored before the scene loads, because the controller reads the held variants while it
        // starts.
        Engine::PlayerPrefs::SetInt("t_100", 0);
        Engine::PlayerPrefs::SetInt("t_200", 1);
        if (c.forced) {
            // Same key under which a pick in the debug dropdown is stored, so this imitates a
            // tester's choice from an earlier run.
            SecurityLocalPrefs::SetSecurityValue("ForceSetAB", c.forced);
        }
        assets.Write("config/services.json", ThreeTests());
        fresh.LoadSceneString(R"({"objects": [
            {"name": "Modules", "components": [{"type": "ModuleController"}],
             "children": [{"name": "Cheat", "components": [{"type": "CheatCode"}]}]},
            {"name": "EventController", "components": [{"type": "EventController"}], "children": [)" +
                              HubTest::HubObject() + "," + HubTest::DataObject() +
                              R"(, {"name": "AB", "components": [{"type": "HookedABTestController"}]}]}]})");
        fresh.Step();
        // Every test is older than or the current one: results run for the older ones only.
        std::vector<std::string> expected;
        // Index 2, for example, expects result 0, result 1 and then the update of test 2; the
        // update comes last.
        for (int i = 0; i < c.index; ++i) {
            expected.push_back("result " + std::to_string(i));
        }
        expected.push_back(c.expected);
        EXPECT_EQ(Hooks::calls, expected);
        auto entry = ModuleController::cheatCode()->GetCheatCodeParam("AB Test Config");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->dropdownParam.value, c.index);
        EXPECT_EQ(*entry->dropdownParam.options, (std::vector<std::string>{"t_100", "t_200", "t_300"}));
        EXPECT_EQ(Pool::Get<Game>()->timeDelayFullAds, 30.0f);
        // The version is the number at the end of the chosen variant's name, not its index: t_300
        // at variant 0 is t_300_v1 and gives 1, t_200 at variant 1 is t_200_v2 and gives 2.
        EXPECT_EQ(Pool::Get<Game>()->abVersion, c.index == 2 ? 1 : 2);
    }
}

// The entry for date 300 is asked while t_200 is current. If it answers true, the usual sequence
// runs: the older result, then the update. If it answers false, the results of all three tests
// run, the current and the newer one included, and no update follows.
TEST_F(ABTestControllerTest, OverrideTableDecidesWhichResultsAndWhetherTheUpdateRun) {
    for (bool keeps : {false, true}) {
        SCOPED_TRACE(keeps);
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Hooks::calls.clear();
        // Answers true only for date 200 with version 2, so the keeping case also proves that the
        // controller passes the current test's date and its variant's version number. The flag is
        // captured by value because the static table outlives this turn of the loop.
        Hooks::overrides = {{300, [keeps](int date, int version) {
                                 return keeps && date == 200 && version == 2;
                             }}};
        // Nothing is stored for t_100, yet its result is still expected: being older than the
        // current test is enough.
        Engine::PlayerPrefs::SetInt("t_200", 1);
        assets.Write("config/services.json", ThreeTests());
        // No Modules object here, so start-up also has to get through without a CheatCode to
        // register entries with.
        fresh.LoadSceneString(R"({"objects": [
            {"name": "EventController", "components": [{"type": "EventController"}], "children": [)" +
                              HubTest::HubObject() + "," + HubTest::DataObject() +
                              R"(, {"name": "AB", "components": [{"type": "HookedABTestController"}]}]}]})");
        fresh.Step();
        if (keeps) {
            EXPECT_EQ(Hooks::calls, (std::vector<std::string>{"result 0", "update 1 v1"}));
        } else {
            EXPECT_EQ(Hooks::calls, (std::vector<std::string>{"result 0", "result 1", "result 2"}));
        }
    }
}

TEST_F(ABTestControllerTest, ShippedEmptyTablesAndNoTestsStopWithTheirErrorsAndStillSetTheDelay) {
    // With no tests at all the run ends before the debug entry and the apply event, but the ad
    // delay is still set.
    Load(R"({"abTestConfigs": []})", "ABTestController");
    EXPECT_TRUE(HasErrorContaining("No AB Test"));
    EXPECT_FALSE(Entry("AB Test Config"));
    EXPECT_EQ(Pool::Get<Game>()->timeDelayFullAds, 30.0f);
    EXPECT_EQ(Count("GamePlay.APPLY_AB_TEST"), 0);

    TestSupport::FrameworkHost fresh;
    assets.Apply();
    Engine::PlayerPrefs::SetInt("t_200", 1);
    Journal().clear();
    assets.Write("config/services.json", ThreeTests());
    fresh.LoadSceneString(R"({"objects": [
        {"name": "Modules", "components": [{"type": "ModuleController"}],
         "children": [{"name": "Cheat", "components": [{"type": "CheatCode"}]}]},
        {"name": "EventController", "components": [{"type": "EventController"}], "children": [)" +
                          HubTest::HubObject() + "," + HubTest::DataObject() +
                          R"(, {"name": "AB", "components": [{"type": "ABTestController"}]}]}]})");
    fresh.Step();
    // Three tests against the base class's update list: the size mismatch is logged once.
    EXPECT_EQ(fresh.CountLog("List Update AB Action Not Equal List AB Test"), 1);
    // The debug entry is there despite the mismatch, so registering it does not depend on the
    // update actions.
    EXPECT_TRUE(ModuleController::cheatCode()->GetCheatCodeParam("AB Test Config"));
    EXPECT_EQ(Pool::Get<Game>()->timeDelayFullAds, 30.0f);
    // t_200 holds variant 1, which would give version 2; staying at 0 shows that the run stopped
    // before the version was taken.
    EXPECT_EQ(Pool::Get<Game>()->abVersion, 0);
}

TEST_F(ABTestControllerTest, BadVariantIndexOrNamesAreAnErrorNamingTheTestAndNothingThrows) {
    struct Case {
        const char* what;
        std::string tests;
        int stored;
        std::string error;
        bool editor; // an invalid test ends a device run at its validation
    };
    // Each row breaks one step of applying a test: index -1 lies below the list, index 0 lies
    // beyond an empty list, fullads has no number at its end, and t_100_vA has none after its v.
    // In the last row the second variant is well formed, but the stored 0 selects the bad one.
    const Case cases[] = {
        {"negative stored index", "[" + TestJson("t_100", {"t_100_v1", "t_100_v2"}) + "]", -1,
         "ApplyAbTest t_100: variant index -1", false},
        {"empty variant list", R"([{"KeyName": "t_100", "ListEventsAB": [], "ListRandomRatio": []}])", 0,
         "ApplyAbTest t_100: variant index 0", true},
        {"test name without its date", "[" + TestJson("fullads", {"fullads_v1"}) + "]", 0,
         "ApplyAbTest fullads: the test name does not end in its date", false},
        {"variant name without its version", "[" + TestJson("t_100", {"t_100_vA", "t_100_v2"}) + "]", 0,
         "ApplyAbTest t_100: the variant name \"t_100_vA\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Engine::Application::SetEditor(c.editor);
        Hooks::calls.clear();
        Journal().clear();
        // The value must be stored under the key used by this row's test, or the test would not
        // count as held.
        Engine::PlayerPrefs::SetInt(c.tests.find("fullads") != std::string::npos ? "fullads" : "t_100",
                                    c.stored);
        assets.Write("config/services.json", R"({"abTestConfigs": )" + c.tests + "}");
        fresh.LoadSceneString(R"({"objects": [
            {"name": "EventController", "components": [{"type": "EventController"}], "children": [)" +
                              HubTest::HubObject() + "," + HubTest::DataObject() + "," +
                              HubTest::RecorderObject() +
                              R"(, {"name": "AB", "components": [{"type": "HookedABTestController"}]}]}]})");
        // Start-up happens in this step, so an exception raised while parsing a name would surface
        // here.
        ASSERT_NO_THROW(fresh.Step());
        bool found = false;
        for (const auto& line : fresh.Logs()) {
            found |= line.type == Engine::LogType::Error && line.message.find(c.error) != std::string::npos;
        }
        EXPECT_TRUE(found);
        // A failed apply must leave no partial effect: no result or update action and no event.
        // Only the delay is set, as in a normal run.
        EXPECT_TRUE(Hooks::calls.empty());
        EXPECT_EQ(Count("GamePlay.APPLY_AB_TEST"), 0);
        EXPECT_EQ(Pool::Get<Game>()->timeDelayFullAds, 30.0f);
    }
}

TEST_F(ABTestControllerTest, DebugPicksStoreTheChoiceAndApplyAgain) {
    Engine::PlayerPrefs::SetInt("t_100", 1);
    Load(ThreeTests());
    // Only t_100 is held, so it is current at index 0 and has no older tests whose results could
    // run.
    ASSERT_EQ(Hooks::calls, (std::vector<std::string>{"update 0 v1"}));
    auto hub = Controllers::Get<ServicesController>();

    // Switch the test: the pick is stored, the test applied, the version entry refilled.
    auto config = Entry("AB Test Config");
    ASSERT_TRUE(config);
    // Set to another value so that finding 30 again proves the pick went through the whole apply.
    Pool::Get<Game>()->timeDelayFullAds = 5;
    Hooks::calls.clear();
    // Imitates the debug panel: the new selection is written into the entry, which is then handed
    // to its own action.
    config->dropdownParam.value = 2;
    config->action(*config);
    EXPECT_EQ(hub->DataSecure()->GetString("ForceSetAB", ""), "t_300");
    // Choosing t_300 makes both other tests older. It has no stored variant yet, so the update
    // receives 0.
    EXPECT_EQ(Hooks::calls, (std::vector<std::string>{"result 0", "result 1", "update 2 v0"}));
    EXPECT_EQ(Pool::Get<Game>()->timeDelayFullAds, 30.0f);
    auto version = Entry("AB Test Version");
    ASSERT_TRUE(version);
    EXPECT_EQ(*version->dropdownParam.options, (std::vector<std::string>{"t_300_v1", "t_300_v2"}));
    EXPECT_EQ(version->dropdownParam.value, 0);

    // Switch the variant of that test.
    Hooks::calls.clear();
    version->dropdownParam.value = 1;
    version->action(*version);
    // The variant goes under the test's own key in the normal store, whereas the choice of test
    // went into the secure one.
    EXPECT_EQ(hub->DataNormal()->GetInt("t_300", -1), 1);
    EXPECT_EQ(Hooks::calls, (std::vector<std::string>{"result 0", "result 1", "update 2 v1"}));
    EXPECT_EQ(Pool::Get<Game>()->abVersion, 2);
    // One event for each apply: start-up, the switch of test and the switch of variant.
    EXPECT_EQ(Count("GamePlay.APPLY_AB_TEST"), 3);
}

} // namespace
