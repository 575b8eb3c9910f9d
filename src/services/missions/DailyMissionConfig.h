#pragma once
// One daily mission: its target, its reward and whether it may be skipped, at what price.
#include <boost/describe/class.hpp>

#include <string>

struct DailyMissionConfig {
    std::string KeyName;
    int ConditionValue = 0;
    bool IsCanSkip = false;
    int RewardEarn = 0;
    int SkipCost = 0;
};
BOOST_DESCRIBE_STRUCT(DailyMissionConfig, (), (KeyName, ConditionValue, IsCanSkip, RewardEarn, SkipCost))
