/*
 * Reads configuration records from JSON text and writes them back, to pin the field names that the
 * assets depend on.
 */
#include "data/JsonConvert.h"
#include "services/abtest/ABTestConfig.h"
#include "services/abtest/RemoteConfigData.h"
#include "services/missions/DailyMissionConfig.h"

#include <gtest/gtest.h>

namespace {

// Configuration assets are read through the field descriptions: a field left out of them would
// silently keep its default.
TEST(ServiceRecordsJson, ConfigurationAssetsReadEveryField) {
    auto test = Tovik::JsonConvert::FromJson<ABTestConfig>(
        R"({"KeyName":"lvl_20240101","IsActive":true,"IsOnlyNewInstall":true,"IsOverride":true,)"
        R"("ListEventsAB":["lvl_20240101_v1","lvl_20240101_v2"],"ListRandomRatio":[1,3],"DefaultValue":1,)"
        R"("IsForceValue":true,"ForceValue":1})");
    EXPECT_EQ(test.KeyName, "lvl_20240101");
    // The four flags are joined in one check, so a failure here says that one of them was not read
    // but not which.
    EXPECT_TRUE(test.IsActive && test.IsOnlyNewInstall && test.IsOverride && test.IsForceValue);
    EXPECT_EQ(test.ListEventsAB.size(), 2u);
    EXPECT_EQ(test.ListRandomRatio, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(test.DefaultValue, 1);
    EXPECT_EQ(test.ForceValue, 1);

    auto mission = Tovik::JsonConvert::FromJson<DailyMissionConfig>(
        R"({"KeyName":"win","ConditionValue":5,"IsCanSkip":true,"RewardEarn":100,"SkipCost":20})");
    // The output must equal the input text exactly, which pins the names and the order of the
    // fields as well as their values.
    EXPECT_EQ(Tovik::JsonConvert::ToJson(mission),
              R"({"KeyName":"win","ConditionValue":5,"IsCanSkip":true,"RewardEarn":100,"SkipCost":20})");

    // Four different values make a swap of two fields visible in the text.
    Tovik::RemoteConfigData remote{"k", "a", "i", "t"};
    EXPECT_EQ(Tovik::JsonConvert::ToJson(remote),
              R"({"keyName":"k","remoteKeyAndroid":"a","remoteKeyIOS":"i","testValue":"t"})");
}

} // namespace
