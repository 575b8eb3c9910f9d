/*
 * Tests a fixed-step accumulator whose timer goes below zero by the elapsed time and climbs by one
 * step per callback until nothing is owed or the time budget is spent.
 */
#include "framework/CustomFixedUpdate.h"
#include "engine/core/Context.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

using Tovik::CustomFixedUpdate;

TEST(CustomFixedUpdateTest, CatchesUpOwedStepsAndKeepsTheRemainder) {
    int steps = 0;
    CustomFixedUpdate updater(0.01f, [&](float step) {
        EXPECT_FLOAT_EQ(step, 0.01f);
        ++steps;
    });
    updater.Update(0.0f);
    EXPECT_EQ(steps, 0);
    updater.Update(0.035f);
    // The timer falls to -0.035 and four steps of 0.01 bring it to 0.005, so the remainder is time
    // already paid ahead.
    EXPECT_EQ(steps, 4);
    EXPECT_NEAR(updater.Timer(), 0.005f, 1e-5);

    updater.updateRate(50.0f);
    EXPECT_FLOAT_EQ(updater.deltaTime(), 0.02f);
    updater.deltaTime(0.0f);
    // The setter raises zero to a tiny minimum, whereas the constructor throws on it.
    EXPECT_FLOAT_EQ(updater.deltaTime(), 0.000001f);
}

TEST(CustomFixedUpdateTest, BudgetStopsStepsAndLeavesTheRestOwed) {
    Engine::Context context; // this test's clock and settings end with it, even when it fails
    Engine::Time::UseManualClock();
    int steps = 0;
    // Each step costs 4 ms of (manual) real time; the budget is 10 ms.
    CustomFixedUpdate updater(
        [&](float) {
            ++steps;
            Engine::Time::AdvanceClock(0.004);
        },
        100.0f, 0.010f);
    updater.Update(1.0f);
    // The third step starts at 8 ms, within budget, and ends at 12 ms. The next Update gets a
    // fresh budget, so three more run.
    EXPECT_EQ(steps, 3);
    EXPECT_LT(updater.Timer(), 0.0f);
    updater.Update(0.0f);
    EXPECT_EQ(steps, 6);
}

TEST(CustomFixedUpdateTest, RejectsAMissingCallbackOrAStepOfZero) {
    EXPECT_THROW(CustomFixedUpdate(0.01f, nullptr), std::invalid_argument);
    try {
        CustomFixedUpdate(0.0f, [](float) {});
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "TimeStep needs to be greater than 0");
    }
}
