/*
 * Keeps each mission's counter and claim flag in memory, beside the configurations and a cached
 * time of the last reset. SetConfig has to come first, since a lookup of a key it was not given
 * throws. Progress and claim calls run CheckNewDay before they touch a record, so the first call
 * of a new day empties the records and then works on the fresh ones. Changes to counters and flags
 * reach the store through SaveData, while a reset hands over the empty records and the new reset
 * time itself.
 */
#include "services/missions/DailyMissionModule.h"

#include "data/IDataService.h"
#include "data/UnreadableValues.h"
#include "engine/core/Debug.h"

#include <cassert>
#include <stdexcept>

namespace Tovik {

using MissionMap = std::map<std::string, MissionData>;

// The stored text is set aside before anything overwrites it, and the value starts afresh.
void DailyMissionModule::KeepUnreadable(const std::string& key, const std::string& reason) {
    std::filesystem::path kept = UnreadableValues::Keep(key, m_Data.GetObjectJson(key));
    Engine::Debug::LogError("Daily missions: the value under \"" + key + "\" is unreadable (" + reason +
                            "); starting afresh" +
                            (kept.empty() ? std::string() : ", old text kept in " + kept.string()));
}

DailyMissionModule::DailyMissionModule(std::string saveKey, std::string lastDayKey, int hourChangeDay,
                                       IDataService& data)
    : m_SaveKey(std::move(saveKey)), m_LastDayKey(std::move(lastDayKey)), m_HourChangeDay(hourChangeDay),
      m_Data(data) {
    assert(hourChangeDay >= 0 && hourChangeDay <= 23 && "the change hour is an hour of the day, 0 to 23");
}

void DailyMissionModule::SetConfig(const std::vector<DailyMissionConfig>& configs) {
    // A later entry with the same key replaces the earlier one, and keys from a previous call stay
    // configured.
    for (const auto& config : configs) {
        m_Configs.insert_or_assign(config.KeyName, config);
    }
    MissionMap stored;
    try {
        // When this throws, stored stays empty and the branch below builds fresh records.
        stored = m_Data.GetObject<MissionMap>(m_SaveKey, {});
    } catch (const std::invalid_argument& error) {
        KeepUnreadable(m_SaveKey, error.what());
    }
    if (!stored.empty()) {
        m_MissionData = std::move(stored);
    } else {
        CreateEmptyData();
    }
}

// Builds the records from the configurations, so a stored record whose mission is no longer
// configured disappears here.
void DailyMissionModule::CreateEmptyData() {
    m_MissionData.clear();
    for (const auto& [key, config] : m_Configs) {
        m_MissionData.emplace(key, MissionData(key));
    }
    m_Data.SetObject(m_SaveKey, m_MissionData);
}

DateTime DailyMissionModule::LoadLastDay() {
    // The cached value spares a store read on every progress call; SaveLastDay refreshes it
    // together with the store.
    if (!m_LastDay) {
        try {
            m_LastDay = m_Data.GetObject<DateTime>(m_LastDayKey, DateTime::Now());
        } catch (const std::invalid_argument& error) {
            KeepUnreadable(m_LastDayKey, error.what());
            // Falling back to the current time makes CheckNewDay see the same day, so an
            // unreadable date causes no reset by itself.
            m_LastDay = DateTime::Now();
        }
    }
    return *m_LastDay;
}

void DailyMissionModule::SaveLastDay() {
    m_LastDay = DateTime::Now();
    m_Data.SetObject(m_LastDayKey, *m_LastDay);
}

// With a change hour of 4 and a last reset on day 100, a call on day 101 at 03:59 keeps the
// records and one at 04:00 clears them. SaveLastDay then stores day 101, which stops further
// resets that day.
void DailyMissionModule::CheckNewDay() {
    DateTime last = LoadLastDay();
    DateTime now = DateTime::Now();
    // Only the day of the year counts, not the year.
    if (last.DayOfYear() != now.DayOfYear() && now.Hour() >= m_HourChangeDay) {
        CreateEmptyData();
        SaveLastDay();
    }
}

const DailyMissionConfig& DailyMissionModule::Config(const std::string& keyName) const {
    auto it = m_Configs.find(keyName);
    if (it == m_Configs.end()) {
        throw std::out_of_range("daily mission '" + keyName + "' is not configured");
    }
    return it->second;
}

MissionData& DailyMissionModule::Record(const std::string& keyName) {
    // Called for its exception alone: an unknown key must not create a record.
    Config(keyName);
    auto it = m_MissionData.find(keyName);
    if (it == m_MissionData.end()) {
        // Configured after the records were stored: it starts from nothing until the next reset.
        it = m_MissionData.emplace(keyName, MissionData(keyName)).first;
    }
    return it->second;
}

void DailyMissionModule::AddValue(const std::string& keyName, int value) {
    CheckNewDay();
    Record(keyName).Value += value;
}

void DailyMissionModule::SetValue(const std::string& keyName, int value) {
    CheckNewDay();
    Record(keyName).Value = value;
}

void DailyMissionModule::SetValueIfHigher(const std::string& keyName, int value) {
    // The day check goes before the reference is taken, because a reset clears the map and would
    // leave the reference dangling.
    CheckNewDay();
    MissionData& record = Record(keyName);
    if (value > record.Value) {
        record.Value = value;
    }
}

int DailyMissionModule::GetValue(const std::string& keyName) {
    CheckNewDay();
    return Record(keyName).Value;
}

int DailyMissionModule::GetConditionValue(const std::string& keyName) {
    CheckNewDay();
    return Config(keyName).ConditionValue;
}

bool DailyMissionModule::IsProgressDone(const std::string& keyName) {
    CheckNewDay();
    // Reaching the target exactly counts as done: 10 of 10 passes, 9 of 10 does not.
    return Config(keyName).ConditionValue <= Record(keyName).Value;
}

bool DailyMissionModule::IsClaimedReward(const std::string& keyName) {
    CheckNewDay();
    return Record(keyName).IsClaimed;
}

bool DailyMissionModule::IsRewardUnClaim(const std::string& keyName) {
    return IsProgressDone(keyName) && !IsClaimedReward(keyName);
}

void DailyMissionModule::ClaimReward(const std::string& keyName) {
    CheckNewDay();
    // From here IsRewardUnClaim answers false until a reset replaces the record.
    Record(keyName).IsClaimed = true;
}

int DailyMissionModule::GetReward(const std::string& keyName) const {
    return Config(keyName).RewardEarn;
}

int DailyMissionModule::GetSkipCost(const std::string& keyName) const {
    return Config(keyName).SkipCost;
}

bool DailyMissionModule::IsCanSkip(const std::string& keyName) const {
    return Config(keyName).IsCanSkip;
}

// At 03:59:30 the result is 30; at 04:00:00 the target moves to the next day and the result is
// 86400. Fractions of a second are cut off.
unsigned int DailyMissionModule::GetSecondsRemainTime() const {
    constexpr int64_t hourTicks = 3600 * DateTime::TICKS_PER_SECOND;
    DateTime now = DateTime::Now();
    DateTime target = now.Date() + DateTime::Ticks(4 * hourTicks);
    if (now.Hour() >= 4) {
        target = target + DateTime::Ticks(DateTime::TICKS_PER_DAY);
    }
    return static_cast<unsigned int>((target - now).count() / DateTime::TICKS_PER_SECOND);
}

void DailyMissionModule::SaveData() {
    m_Data.SetObject(m_SaveKey, m_MissionData);
    m_Data.Save();
}

} // namespace Tovik
