/*
 * Fixes the stored JSON text of the player record and the way the player and game records handle
 * time. The clock tests run on a manual clock two hours ahead of UTC, so local "now" is 09:08:09
 * and the stamped text can be compared exactly. The fixture gives the clock back to the system
 * after each test.
 */
#include "data/Game.h"
#include "data/JsonDotNetModule.h"
#include "data/PlayerSecret.h"
#include "engine/time/WallClock.h"

#include <gtest/gtest.h>

using namespace Tovik;
using namespace std::chrono;

namespace {

struct RecordsOnManualClock : ::testing::Test {
    // 2024-03-05 07:08:09 UTC, two hours ahead locally.
    void SetUp() override { Engine::WallClock::SetManual(sys_days(2024y / March / 5) + 7h + 8min + 9s, 2h); }
    void TearDown() override { Engine::WallClock::UseSystem(); }
};

} // namespace

TEST(PlayerSecret, StoredTextOfFreshAndChangedRecords) {
    JsonDotNetModule json;
    PlayerSecret fresh;
    // Names, order and defaults are all compared, because this text is what gets saved. Renaming a
    // field would make older saves lose its value, as a member missing from the text keeps its
    // default.
    EXPECT_EQ(json.ToJson(fresh),
              "{\"lastVersion\":null,\"lastPlayTime\":null,\"isNoAds\":false,\"gold\":0,\"level\":1,"
              "\"levelTracking\":1,\"levelFirstTime\":0}");

    PlayerSecret changed;
    changed.lastVersion = "0.1.0";
    changed.lastPlayTime = "03/05/2024 09:08:09";
    changed.isNoAds = true;
    changed.gold = 250;
    // Takes the level from its default of 1 to the 2 expected in the text.
    changed.AddLevel();
    changed.levelTracking = 7;
    changed.levelFirstTime = 6;
    const std::string text =
        "{\"lastVersion\":\"0.1.0\",\"lastPlayTime\":\"03/05/2024 09:08:09\",\"isNoAds\":true,"
        "\"gold\":250,\"level\":2,\"levelTracking\":7,\"levelFirstTime\":6}";
    EXPECT_EQ(json.ToJson(changed), text);
    EXPECT_EQ(json.ToJson(*json.FromJson<PlayerSecret>(text)), text);
}

TEST_F(RecordsOnManualClock, PlayerSecretStampsAndReadsLocalPlayTime) {
    PlayerSecret p;
    // Nothing has been stamped yet, so the reader answers with the current local time.
    EXPECT_EQ(p.GetLastPlayDateTime(), DateTime(2024, 3, 5, 9, 8, 9));
    p.SaveLastPlayTime();
    EXPECT_EQ(p.lastPlayTime, "03/05/2024 09:08:09");

    for (const char* text : {"12/31/2023 23:59:59", "12/31/2023 23:59:59 ", "12/31/2023 23:59:59.0"}) {
        p.lastPlayTime = text;
        EXPECT_EQ(p.GetLastPlayDateTime(), DateTime(2023, 12, 31, 23, 59, 59)) << text;
    }
    // The month comes first, so this is 2 January, and month, day and hour may each have a single
    // digit.
    p.lastPlayTime = "1/2/2023 3:04:05";
    EXPECT_EQ(p.GetLastPlayDateTime(), DateTime(2023, 1, 2, 3, 4, 5));
    // Unreadable text falls back to now.
    for (const char* text :
         {"", "13/01/2023 00:00:00", "02/30/2023 10:00:00", "garbage", "01/01/2023 24:00:00"}) {
        // Month 13, 30 February and hour 24 have the right shape but are no valid date and time,
        // so they take the same fallback as plain garbage.
        p.lastPlayTime = text;
        EXPECT_EQ(p.GetLastPlayDateTime(), DateTime(2024, 3, 5, 9, 8, 9)) << text;
    }
}

TEST_F(RecordsOnManualClock, GameMeasuresLevelTimeInWholeSeconds) {
    Game g;
    g.SetTimeStartLevel();
    EXPECT_EQ(g.timeStartLevel, DateTime(2024, 3, 5, 9, 8, 9));
    Engine::WallClock::Advance(90900ms);
    g.SetTimeEndLevel();
    // 90.9 seconds have passed and the fraction is dropped.
    EXPECT_EQ(g.TimeFinishLevel(), 90);
    std::swap(g.timeStartLevel, g.timeEndLevel);
    // With the ends swapped, -90.9 becomes -90: the cut is towards zero, where rounding down would
    // give -91.
    EXPECT_EQ(g.TimeFinishLevel(), -90);
}
