/*
 * Checks how a test configuration is validated, how a variant is drawn and stored, and which value
 * is reported later. Each simulated start-up builds a new module over the same in-memory store, so
 * whatever carries over between runs comes from the store alone. Draws use a seeded generator and
 * reach the test through a callback during set-up. The last part covers the configuration's own
 * renumbering of variants.
 */
#include "MemoryDataService.h"
#include "common/TestLog.h"
#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "services/abtest/AnalyticABTestModule.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using Tovik::AnalyticABTestModule;

namespace {

// Builds a valid active test whose variant names follow from the number of weights: t_1 with 1,0,3
// gets t_1_v1, t_1_v2 and t_1_v3. Name numbers start at 1 while stored indexes start at 0.
ABTestConfig MakeTest(std::string key, std::vector<int32_t> ratio) {
    ABTestConfig config;
    config.KeyName = key;
    config.IsActive = true;
    for (size_t i = 0; i < ratio.size(); ++i) {
        config.ListEventsAB.push_back(key + "_v" + std::to_string(i + 1));
    }
    // Moved only after the loop, which still needs the size.
    config.ListRandomRatio = std::move(ratio);
    return config;
}

class ABTestModuleTest : public ::testing::Test {
protected:
    // Editor mode lets an invalid test be logged without stopping the application. The fixed seed
    // makes the draws repeatable.
    void SetUp() override {
        Engine::Application::Reset();
        Engine::Application::SetEditor(true);
        Engine::Random::InitState(7);
    }
    void TearDown() override { Engine::Application::Reset(); }

    // One start-up: a fresh module over the same store, one test set up, the draws reported.
    std::vector<std::string> StartUp(const ABTestConfig& config, bool isNewInstall) {
        m_Module = std::make_unique<AnalyticABTestModule>(m_Store);
        std::vector<std::string> reported;
        // The callback refers to a local list, so it may run only during this call. The 42 is what
        // a draw later leaves in the store next to the variant.
        m_Module->SetUpTest(config, 42, isNewInstall,
                            [&](const std::string& name) { reported.push_back(name); });
        return reported;
    }

    // Declared before the module, and so destroyed after it: the module keeps reading this store
    // for as long as it lives.
    ServiceTest::MemoryDataService m_Store;
    std::unique_ptr<AnalyticABTestModule> m_Module;
    TestSupport::LogCapture m_Log;
};

// Every row starts from a valid test and spoils one property. All are run as new installs, where a
// valid test would be drawn, so an empty report means the test was refused.
TEST_F(ABTestModuleTest, InvalidTestsAreLoggedAndNotRegistered) {
    struct Case {
        const char* what;
        ABTestConfig config;
        const char* error;
    };
    ABTestConfig blank = MakeTest("t_1", {1, 1});
    blank.KeyName = "  ";
    ABTestConfig emptyVariant = MakeTest("t_1", {1, 1});
    emptyVariant.ListEventsAB[1] = "";
    ABTestConfig duplicateVariant = MakeTest("t_1", {1, 1});
    duplicateVariant.ListEventsAB[1] = duplicateVariant.ListEventsAB[0];
    ABTestConfig sizes = MakeTest("t_1", {1, 1});
    sizes.ListRandomRatio.push_back(1);
    ABTestConfig force = MakeTest("t_1", {1, 1});
    force.IsForceValue = true;
    // Two variants allow the indexes 0 and 1, so 2 is the first value outside.
    force.ForceValue = 2;
    const Case cases[] = {
        {"blank key", blank, "AB Key name is empty"},
        {"empty variant", emptyVariant, "AB event name is empty:t_1"},
        {"duplicate variant", duplicateVariant, "AB Duplicate event name:t_1"},
        {"size mismatch", sizes, "AB Event array and ratio array are not same size:t_1"},
        {"zero sum", MakeTest("t_1", {0, 0}), "AB Sum ratio = 0:t_1"},
        {"no variants", MakeTest("t_1", {}), "AB Sum ratio = 0:t_1"},
        {"force outside the variants", force, "AB Force value is not a variant index:t_1"},
    };
    for (const auto& c : cases) {
        m_Log.Clear();
        EXPECT_TRUE(StartUp(c.config, true).empty()) << c.what;
        EXPECT_TRUE(m_Log.Contains(c.error)) << c.what;
        EXPECT_EQ(m_Module->GetConfig(c.config.KeyName), nullptr) << c.what;
        EXPECT_FALSE(m_Store.HasKey(c.config.KeyName)) << c.what;
    }

    // A second test under a registered name is refused; the first stays as it was.
    m_Module = std::make_unique<AnalyticABTestModule>(m_Store);
    m_Module->SetUpTest(MakeTest("t_1", {1}), 1, true, nullptr);
    ABTestConfig again = MakeTest("t_1", {1, 1});
    m_Module->SetUpTest(again, 1, true, nullptr);
    EXPECT_TRUE(m_Log.Contains("AB Duplicate key name"));
    // The first test has one variant and the refused one two, so the size tells which of them is
    // registered.
    EXPECT_EQ(m_Module->GetConfig("t_1")->ListEventsAB.size(), 1u);
}

TEST_F(ABTestModuleTest, OutsideTheEditorAnInvalidTestStopsTheAppAfterItsErrors) {
    Engine::Application::SetEditor(false);
    std::optional<int> exitCode;
    size_t linesAtStop = 0;
    // Records how many lines were logged at the moment of the stop, which proves that the errors
    // are written before the application ends.
    Engine::Application::SetStopHandler([&](int code) {
        exitCode = code;
        linesAtStop = m_Log.Lines().size();
    });
    EXPECT_THROW(StartUp(MakeTest("t_1", {0, 0}), true), std::runtime_error);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(linesAtStop, 3u); // two zero-weight warnings, then the error
    EXPECT_EQ(m_Log.Messages().back(), "AB Sum ratio = 0:t_1");

    // The stop handler is still installed, so an empty exit code shows that a valid test does not
    // trigger it.
    exitCode.reset();
    StartUp(MakeTest("t_2", {1, 1}), true);
    EXPECT_FALSE(exitCode);
}

TEST_F(ABTestModuleTest, AZeroWeightIsWarnedAboutAndNeverDrawn) {
    auto reported = StartUp(MakeTest("t_1", {1, 0, 3}), true);
    EXPECT_TRUE(m_Log.Contains("AB ratio = 0: t_1,t_1_v2 (warning)"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0], "t_1_v2");

    std::vector<int> picks(3);
    for (int i = 0; i < 4000; ++i) {
        // The weights add up to 4, so 4000 draws give about 1000 for index 0 and 3000 for index 2,
        // a quotient near 3. Index 1 must stay at exactly zero.
        ++picks[AnalyticABTestModule::GetRandomIndexByRatioList({1, 0, 3}, 3)];
    }
    EXPECT_EQ(picks[1], 0);
    EXPECT_NEAR(picks[2] / static_cast<double>(picks[0]), 3.0, 0.4);

    // No weights, or no positive weight: every index can come up.
    std::vector<int> uniform(3);
    for (int i = 0; i < 300; ++i) {
        ++uniform[AnalyticABTestModule::GetRandomIndexByRatioList({}, 3)];
        // Without a positive weight the draw falls back to equal chances, about 200 of the 600
        // draws for each index.
        ++uniform[AnalyticABTestModule::GetRandomIndexByRatioList({0, -1, 0}, 3)];
    }
    for (int count : uniform) {
        EXPECT_GT(count, 0);
    }
}

TEST_F(ABTestModuleTest, AUserIsDrawnOnceAndKeepsTheVariant) {
    auto first = StartUp(MakeTest("t_1", {1, 1, 1}), true);
    ASSERT_EQ(first.size(), 1u);
    int index = m_Store.GetInt("t_1", -1);
    // Stored index 0 belongs to the name ending in v1, hence the added one.
    EXPECT_EQ(first[0], "t_1_v" + std::to_string(index + 1));
    // The version key is Ver followed directly by the test's key.
    EXPECT_EQ(m_Store.GetInt("Vert_1", 0), 42);
    EXPECT_TRUE(m_Log.Contains("AB Test: t_1"));
    EXPECT_TRUE(m_Log.Contains("AB Value: " + std::to_string(index)));
    EXPECT_EQ(m_Module->GetValue("t_1", -1), index);

    // Later start-ups find the stored index, so they report no draw and return the same variant.
    for (int run = 0; run < 5; ++run) {
        EXPECT_TRUE(StartUp(MakeTest("t_1", {1, 1, 1}), false).empty());
        EXPECT_EQ(m_Module->GetValue("t_1", -1), index);
    }
}

TEST_F(ABTestModuleTest, EligibilityAndWhatGetValueReports) {
    ABTestConfig newOnly = MakeTest("t_1", {1, 1, 1});
    newOnly.IsOnlyNewInstall = true;
    newOnly.DefaultValue = 4;
    EXPECT_TRUE(StartUp(newOnly, false).empty());
    EXPECT_NE(m_Module->GetConfig("t_1"), nullptr);
    EXPECT_FALSE(m_Module->HasValue("t_1"));
    // An old user is not eligible, so the configured default wins over the caller's 9: 4 modulo 3
    // variants is 1.
    EXPECT_EQ(m_Module->GetValue("t_1", 9), 1); // DefaultValue modulo the variant count

    ABTestConfig inactive = MakeTest("t_2", {1, 1});
    inactive.IsActive = false;
    EXPECT_TRUE(StartUp(inactive, true).empty());
    EXPECT_FALSE(m_Module->IsActive("t_2"));
    EXPECT_FALSE(m_Module->HasValue("t_2"));

    auto plain = MakeTest("t_3", {1, 1, 1});
    m_Store.SetInt("t_3", 5);
    EXPECT_TRUE(StartUp(plain, true).empty()); // a stored value is never drawn again
    EXPECT_TRUE(m_Module->IsActive("t_3"));
    // A stored 5 with three variants wraps to 5 % 3 = 2.
    EXPECT_EQ(m_Module->GetValue("t_3", 0), 2);
    m_Store.SetInt("t_3", -2);
    // The change is seen without a new start-up, so the store is read on each call. A negative
    // value stays negative, as with the C++ remainder, where -2 % 3 is -2; callers must check the
    // index before using it.
    EXPECT_EQ(m_Module->GetValue("t_3", 0), -2);
    EXPECT_EQ(m_Module->GetValue("unknown", 6), 6);
    EXPECT_FALSE(m_Module->IsActive("unknown"));
}

TEST_F(ABTestModuleTest, AForcedValueIsStoredForNewUsersAndReportedForEveryone) {
    ABTestConfig forced = MakeTest("t_1", {1, 1, 1});
    forced.IsForceValue = true;
    forced.ForceValue = 2;
    EXPECT_EQ(StartUp(forced, true), (std::vector<std::string>{"t_1_v3"}));
    EXPECT_EQ(m_Store.GetInt("t_1", -1), 2);

    m_Store.SetInt("t_1", 0);
    StartUp(forced, false);
    // The store was set to variant 0, but the forced index takes precedence for an existing user
    // too.
    EXPECT_EQ(m_Module->GetValue("t_1", 0), 2);
}

// The number at the end of the first name is the starting point: v3 is followed by v4 and v5, the
// other names are overwritten, and the weights become one 1 per variant whatever was there before.
TEST(ABTestConfig, SetDefaultRatioAndABNumbersTheVariantsFromTheFirst) {
    ABTestConfig config;
    config.KeyName = "level_20240101";
    config.ListEventsAB = {"level_20240101_v3", "x", "y"};
    config.ListRandomRatio = {5};
    config.SetDefaultRatioAndAB();
    EXPECT_EQ(config.ListEventsAB,
              (std::vector<std::string>{"level_20240101_v3", "level_20240101_v4", "level_20240101_v5"}));
    EXPECT_EQ(config.ListRandomRatio, (std::vector<int32_t>{1, 1, 1}));

    // A first name without a number gives nothing to count from, which is an exception and not a
    // default.
    config.ListEventsAB = {"unnumbered", "x"};
    EXPECT_THROW(config.SetDefaultRatioAndAB(), std::invalid_argument);
}

} // namespace
