#pragma once
// Daily missions over one key/value store: the progress records as one JSON object under the
// save key, the local time of the last daily reset under the last-day key. A new day starts at
// the first progress or claim call on another day of the year at or after the change hour.
// The clock is Engine::WallClock's local time.
#include "data/DateTime.h"
#include "services/missions/IDailyMissionService.h"
#include "services/missions/MissionData.h"

#include <map>
#include <optional>

namespace Tovik {

class IDataService;

class DailyMissionModule final : public IDailyMissionService {
public:
    // The store must outlive the module.
    DailyMissionModule(std::string saveKey, std::string lastDayKey, int hourChangeDay, IDataService& data);

    void SetConfig(const std::vector<DailyMissionConfig>& configs) override;
    // Progress and claim calls on a key with no configuration throw std::out_of_range. A
    // configured mission whose stored records predate it starts from an empty record.
    void AddValue(const std::string& keyName, int value) override;
    void SetValue(const std::string& keyName, int value) override;
    void SetValueIfHigher(const std::string& keyName, int value) override;
    int GetValue(const std::string& keyName) override;
    int GetConditionValue(const std::string& keyName) override;
    bool IsProgressDone(const std::string& keyName) override;
    bool IsClaimedReward(const std::string& keyName) override;
    bool IsRewardUnClaim(const std::string& keyName) override;
    void ClaimReward(const std::string& keyName) override;
    int GetReward(const std::string& keyName) const override;
    int GetSkipCost(const std::string& keyName) const override;
    bool IsCanSkip(const std::string& keyName) const override;
    // Seconds until the next 04:00 local time.
    unsigned int GetSecondsRemainTime() const override;
    void SaveData() override;

    const std::map<std::string, MissionData>& Missions() const { return m_MissionData; }

private:
    void CheckNewDay();
    void CreateEmptyData();
    DateTime LoadLastDay();
    void SaveLastDay();
    const DailyMissionConfig& Config(const std::string& keyName) const;
    MissionData& Record(const std::string& keyName);
    void KeepUnreadable(const std::string& key, const std::string& reason);

    std::string m_SaveKey;
    std::string m_LastDayKey;
    int m_HourChangeDay = 0;
    IDataService& m_Data;
    std::optional<DateTime> m_LastDay;
    std::map<std::string, DailyMissionConfig> m_Configs;
    std::map<std::string, MissionData> m_MissionData;
};

} // namespace Tovik
