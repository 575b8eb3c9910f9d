// Active-day counters across chosen local times, and stored ticks that do not read.
#include "services/RetentionModule.h"
#include "MemoryDataService.h"
#include "ServiceTestSupport.h"
#include "common/TestLog.h"
#include "data/UnreadableValues.h"
#include "engine/store/PlayerPrefs.h"
#include "services/online/ITimeServer.h"

#include <gtest/gtest.h>

using namespace Tovik;

namespace {

// Answers the instant the test chose.
class ChosenTime final : public ITimeServer {
public:
    DateTime now;
    void SetCheckType(TimeCheckType) override {}
    void RequestTimeAuto(float, std::function<void(bool)>) override {}
    void RequestTimeNow(std::function<void(bool)>) override {}
    bool IsHaveTimeNow() const override { return true; }
    DateTime GetTimeNowToLocal() const override { return now; }
    DateTime GetTimeNow() const override { return now; }
    void SetServerURL(const std::string&) override {}
};

TEST(RetentionModule, CountsDistinctDatesAndWholeDaysSinceTheFirstUpdate) {
    struct Step {
        DateTime at;
        int dx;
        int dy;
    };
    const Step steps[] = {
        {DateTime(2026, 3, 1, 23, 0), 1, 1},  // installed late in the evening
        {DateTime(2026, 3, 2, 8, 0), 2, 1},   // next date, fewer than 24 hours
        {DateTime(2026, 3, 2, 23, 30), 2, 2}, // same date, a whole day passed
        {DateTime(2026, 3, 5, 10, 0), 3, 4},
        {DateTime(2026, 3, 1, 20, 0), 4, 1}, // the clock went back, less than a day before the first
        {DateTime(2026, 2, 27, 9, 0), 5, 1}, // more than a day before: Dy keeps its stored value
        {DateTime(2027, 3, 5, 10, 0), 6, 369},
    };
    ServiceTest::MemoryDataService store;
    ChosenTime time;
    RetentionModule retention(store, time);
    EXPECT_EQ(retention.GetCountDate(), 1);
    EXPECT_EQ(retention.GetCountDay(), 1);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.ToIsoString());
        time.now = step.at;
        retention.UpdateTimeNow();
        EXPECT_EQ(retention.GetCountDate(), step.dx);
        EXPECT_EQ(retention.GetCountDay(), step.dy);
        EXPECT_EQ(store.GetInt("Retention.CountDate", 0), step.dx);
        EXPECT_EQ(store.GetString("Retention.LastTime", ""), std::to_string(step.at.GetTicks()));
    }
    EXPECT_EQ(store.GetString("Retention.FirstTime", ""),
              std::to_string(DateTime(2026, 3, 1, 23, 0).GetTicks()));

    // A second module over the same store goes on from what is stored.
    RetentionModule later(store, time);
    time.now = DateTime(2027, 3, 6, 10, 0);
    later.UpdateTimeNow();
    EXPECT_EQ(later.GetCountDate(), 7);
    EXPECT_EQ(later.GetCountDay(), 370);
}

TEST(RetentionModule, TicksThatDoNotReadAreKeptAsideAndCountAsAbsent) {
    ServiceTest::TempDataFolder folder;
    Engine::PlayerPrefs::Open(folder.Path() / "settings.db");
    TestSupport::LogCapture logs;
    ServiceTest::MemoryDataService store;
    ChosenTime time;
    RetentionModule retention(store, time);
    store.SetString("Retention.FirstTime", "not-ticks");
    store.SetInt("Retention.CountDate", 3);
    time.now = DateTime(2026, 3, 2, 8, 0);
    EXPECT_NO_THROW(retention.UpdateTimeNow());
    EXPECT_EQ(store.GetString("Retention.FirstTime", ""), std::to_string(time.now.GetTicks()));
    EXPECT_EQ(retention.GetCountDate(), 3); // the last time restarted too: same date
    EXPECT_EQ(retention.GetCountDay(), 1);

    store.SetString("Retention.LastTime", "12x");
    time.now = DateTime(2026, 3, 3, 8, 0);
    retention.UpdateTimeNow();
    EXPECT_EQ(retention.GetCountDate(), 3); // an unreadable last time reads as now
    EXPECT_EQ(retention.GetCountDay(), 2);

    int errors = 0;
    for (const auto& line : logs.Lines()) {
        errors += line.type == Engine::LogType::Error;
    }
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(
        logs.Contains("RetentionModule: the stored value of \"Retention.FirstTime\" is not a tick count; it "
                      "counts as absent; kept in " +
                      UnreadableValues::Keep("Retention.FirstTime", "not-ticks").string()));
    Engine::PlayerPrefs::Close();
}

} // namespace
