#pragma once
// Daily missions: progress counters the game raises, a target, a reward and an optional skip
// price per mission; progress and claims start again once a day at a configured local hour.
#include "services/missions/DailyMissionConfig.h"

#include <string>
#include <vector>

namespace Tovik {

class IDailyMissionService {
public:
    virtual ~IDailyMissionService() = default;

    virtual void SetConfig(const std::vector<DailyMissionConfig>& configs) = 0;
    virtual void AddValue(const std::string& keyName, int value) = 0;
    virtual void SetValue(const std::string& keyName, int value) = 0;
    virtual void SetValueIfHigher(const std::string& keyName, int value) = 0;
    virtual int GetValue(const std::string& keyName) = 0;
    virtual int GetConditionValue(const std::string& keyName) = 0;
    virtual bool IsProgressDone(const std::string& keyName) = 0;
    virtual bool IsClaimedReward(const std::string& keyName) = 0;
    virtual bool IsRewardUnClaim(const std::string& keyName) = 0;
    virtual void ClaimReward(const std::string& keyName) = 0;
    virtual int GetReward(const std::string& keyName) const = 0;
    virtual int GetSkipCost(const std::string& keyName) const = 0;
    virtual bool IsCanSkip(const std::string& keyName) const = 0;
    virtual unsigned int GetSecondsRemainTime() const = 0;
    virtual void SaveData() = 0;
};

} // namespace Tovik
