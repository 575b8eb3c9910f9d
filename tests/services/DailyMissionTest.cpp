/*
 * Checks daily missions: progress, claims, the reset at the change hour and recovery from damaged
 * data. A module reads and writes its records through an in-memory store, so building a second
 * module over the same store stands for a new launch. Time comes from a wall clock set by hand,
 * which lets a test cross midnight or the change hour at will. Moving the clock is enough, as the
 * module's next call notices the new day by itself.
 */
#include "MemoryDataService.h"
#include "ServiceTestSupport.h"
#include "common/TestLog.h"
#include "data/DateTime.h"
#include "data/UnreadableValues.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/WallClock.h"
#include "services/missions/DailyMissionModule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace std::chrono;
using Tovik::DateTime;

namespace {

// Local time, with the local zone two hours ahead of UTC so that local and UTC days differ.
void SetLocalTime(int year, unsigned month, unsigned day, int hour, int minute = 0, int second = 0) {
    // The clock takes a UTC instant plus an offset, so the offset is subtracted first. Local 01:00
    // on 11 March becomes 23:00 UTC on 10 March, which would expose code that uses the UTC day.
    constexpr auto offset = hours{2};
    sys_days date = std::chrono::year{year} / month / day;
    Engine::WallClock::SetManual(date + hours{hour} + minutes{minute} + seconds{second} - offset, offset);
}

class DailyMissionTest : public ::testing::Test {
protected:
    void SetUp() override { SetLocalTime(2026, 3, 10, 10); }
    // The manual clock is global and would otherwise stay in force for later tests.
    void TearDown() override { Engine::WallClock::UseSystem(); }

    std::unique_ptr<Tovik::DailyMissionModule> Start() {
        // The 4 is the hour at which a new day begins.
        auto module = std::make_unique<Tovik::DailyMissionModule>("Missions", "Missions.LastDay", 4, m_Store);
        // Reading the "win" entry: goal 5, can be skipped, reward 100, skip cost 20.
        module->SetConfig({{"win", 5, true, 100, 20}, {"play", 3, false, 50, 0}});
        return module;
    }

    ServiceTest::MemoryDataService m_Store;
};

TEST_F(DailyMissionTest, FirstStartStoresEmptyRecordsAndLaterStartsTakeTheStoredOnes) {
    auto missions = Start();
    // The records are already in the store but no save was requested; SaveData is what raises the
    // count.
    EXPECT_EQ(m_Store.saves, 0);
    EXPECT_EQ(m_Store.GetString("Missions", ""),
              R"({"play":{"KeyName":"play","Value":0,"IsClaimed":false,"IsDone":false},)"
              R"("win":{"KeyName":"win","Value":0,"IsClaimed":false,"IsDone":false}})");
    missions->AddValue("win", 2);
    missions->AddValue("win", 1);
    missions->ClaimReward("play");
    missions->SaveData();
    EXPECT_EQ(m_Store.saves, 1);

    auto again = Start();
    // 2 + 1 from the first module, read back by the second.
    EXPECT_EQ(again->GetValue("win"), 3);
    EXPECT_TRUE(again->IsClaimedReward("play"));
    EXPECT_EQ(again->GetReward("win"), 100);
    EXPECT_EQ(again->GetSkipCost("win"), 20);
    EXPECT_TRUE(again->IsCanSkip("win"));
    EXPECT_FALSE(again->IsCanSkip("play"));
}

TEST_F(DailyMissionTest, ProgressDoneClaimAndSetRules) {
    auto missions = Start();
    // Reaching the goal exactly is enough. Claiming afterwards ends the unclaimed state but leaves
    // the progress done.
    missions->SetValue("win", 5);
    EXPECT_TRUE(missions->IsProgressDone("win"));
    EXPECT_TRUE(missions->IsRewardUnClaim("win"));
    missions->ClaimReward("win");
    EXPECT_FALSE(missions->IsRewardUnClaim("win"));
    EXPECT_TRUE(missions->IsProgressDone("win"));

    missions->SetValueIfHigher("play", 2);
    missions->SetValueIfHigher("play", 2);
    missions->SetValueIfHigher("play", 1);
    // The repeated 2 is not added and the lower 1 is ignored. 2 is still short of the goal of 3.
    EXPECT_EQ(missions->GetValue("play"), 2);
    EXPECT_FALSE(missions->IsProgressDone("play"));
    EXPECT_EQ(missions->GetConditionValue("play"), 3);

    // An unknown name throws; it does not create a record.
    EXPECT_THROW(missions->AddValue("unknown", 1), std::out_of_range);
    EXPECT_THROW(missions->GetReward("unknown"), std::out_of_range);
}

TEST_F(DailyMissionTest, ANewDayStartsAtTheChangeHour) {
    auto missions = Start();
    // Stores a reset time and then builds the module again, so the one under test starts with a
    // known last day.
    m_Store.SetObject("Missions.LastDay", DateTime(2026, 3, 10, 9, 0, 0));
    missions = Start();
    missions->AddValue("win", 4);
    missions->ClaimReward("play");

    // Later the same day: no reset, whatever the hour.
    SetLocalTime(2026, 3, 10, 23, 59);
    EXPECT_EQ(missions->GetValue("win"), 4);

    // The next day before the change hour still counts as yesterday.
    SetLocalTime(2026, 3, 11, 2);
    EXPECT_EQ(missions->GetValue("win"), 4);
    EXPECT_TRUE(missions->IsClaimedReward("play"));

    SetLocalTime(2026, 3, 11, 4);
    // 04:00 itself already belongs to the new day. No update call is needed: reading the value
    // brings the reset about.
    EXPECT_EQ(missions->GetValue("win"), 0);
    EXPECT_FALSE(missions->IsClaimedReward("play"));
    // The stored time is the local time of the reset, and the cleared records are written to the
    // store along with it.
    EXPECT_EQ(m_Store.GetObject<DateTime>("Missions.LastDay", DateTime()), DateTime(2026, 3, 11, 4, 0, 0));
    EXPECT_NE(m_Store.GetString("Missions", "").find(R"("win":{"KeyName":"win","Value":0)"),
              std::string::npos);

    // Reset once: progress made after it lasts the rest of that day.
    missions->AddValue("win", 1);
    SetLocalTime(2026, 3, 11, 20);
    EXPECT_EQ(missions->GetValue("win"), 1);

    // Only the day of the year is compared: the same day a year later is still that day.
    SetLocalTime(2027, 3, 11, 20);
    EXPECT_EQ(missions->GetValue("win"), 1);
}

TEST_F(DailyMissionTest, WithoutAStoredResetTimeARunStartsFromTheFirstCall) {
    auto missions = Start();
    missions->AddValue("win", 2);
    missions->SaveData();
    SetLocalTime(2026, 3, 11, 9);
    missions = Start();
    EXPECT_EQ(missions->GetValue("win"), 2);
    // Reading progress on the following day neither resets it nor stores a reset time.
    EXPECT_FALSE(m_Store.HasKey("Missions.LastDay"));
}

TEST_F(DailyMissionTest, SecondsUntilTheNextFourOClock) {
    auto missions = Start();
    struct Case {
        int hour, minute, second;
        unsigned expected;
    };
    // At 03:59:30 there are 30 seconds left. At 04:00:00 the answer is a full day, 86400, and not
    // 0. At 23:00 it is one hour to midnight plus four, 18000.
    const Case cases[] = {{3, 59, 30, 30}, {4, 0, 0, 86400}, {0, 0, 0, 4 * 3600}, {23, 0, 0, 5 * 3600}};
    for (const auto& c : cases) {
        SetLocalTime(2026, 3, 10, c.hour, c.minute, c.second);
        EXPECT_EQ(missions->GetSecondsRemainTime(), c.expected)
            << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST_F(DailyMissionTest, UnreadableStoredProgressIsSetAsideAndStartsAfresh) {
    ServiceTest::TempDataFolder folder;
    TestSupport::LogCapture log;
    m_Store.SetString("Missions", "{not json");
    // Valid JSON, but not a date, so it is set aside just like the broken text above.
    m_Store.SetString("Missions.LastDay", "42");
    auto missions = Start();
    EXPECT_EQ(missions->GetValue("win"), 0);
    // One log line for each of the two unreadable values.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines().at(0).type, Engine::LogType::Error);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Tovik::UnreadableValues::Folder())) {
        auto lines = ServiceTest::ReadLines(entry.path());
        // A kept file has two lines, the second being the original text. Directory order is
        // unspecified, so matches are counted; the size test comes first to guard the index.
        kept += lines.size() == 2 && (lines[1] == "{not json" || lines[1] == "42");
    }
    EXPECT_EQ(kept, 2);
    // Closed here because the temporary folder is removed when the test returns.
    Engine::PlayerPrefs::Close();
}

} // namespace
