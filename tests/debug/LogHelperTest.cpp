/*
 * Checks LogHelper's two forms: without a label it returns one text, with a label it writes
 * separate log lines.
 */
#include "debug/LogHelper.h"

#include "common/TestLog.h"

#include <gtest/gtest.h>

TEST(LogHelper, FormatsVectorsAsShortTexts) {
    EXPECT_EQ(Tovik::LogHelper::Log(Engine::Vector2(1.5f, -2)), "(1.5, -2)");
    EXPECT_EQ(Tovik::LogHelper::Log(Engine::Vector3(0.1f, 0, 3)), "(0.1, 0, 3)");
}

TEST(LogHelper, WritesLabelThenEachComponent) {
    TestSupport::LogCapture capture;
    // An empty label still gets its own line.
    Tovik::LogHelper::Log(Engine::Vector2(1.5f, -2), "");
    Tovik::LogHelper::Log(0.25f, 4, "pos");
    EXPECT_EQ(capture.Messages(),
              (std::vector<std::string>{"", "x: 1.5", "y: -2", "pos", "x: 0.25", "y: 4"}));
}
