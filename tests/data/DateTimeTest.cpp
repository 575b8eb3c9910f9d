/*
 * Checks the tick-based calendar type from three sides: field arithmetic on plain values,
 * conversion between local time and UTC, and ISO text in both directions. The calendar test needs
 * no clock. The other two create a Context and then set a manual clock with a chosen UTC offset,
 * so "now" and "local" are exact values that can be compared.
 */
#include "data/DateTime.h"
#include "engine/core/Context.h"
#include "engine/time/WallClock.h"

#include <gtest/gtest.h>

using namespace Tovik;
using namespace std::chrono;

TEST(DateTime, CalendarFieldsFromTicks) {
    EXPECT_EQ(DateTime().GetTicks(), 0);
    EXPECT_EQ(DateTime(1970, 1, 1).GetTicks(), DateTime::UNIX_EPOCH_TICKS);
    // A millisecond is 10,000 ticks, so the last whole millisecond of year 9999 lies 9,999 ticks
    // below the maximum.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).GetTicks(), DateTime::MAX_TICKS - 9999);

    DateTime leap(2024, 12, 31, 13, 14, 15, 678);
    EXPECT_EQ(leap.Year(), 2024);
    EXPECT_EQ(leap.Month(), 12);
    EXPECT_EQ(leap.Day(), 31);
    EXPECT_EQ(leap.Hour(), 13);
    EXPECT_EQ(leap.Minute(), 14);
    EXPECT_EQ(leap.Second(), 15);
    EXPECT_EQ(leap.Millisecond(), 678);
    EXPECT_EQ(leap.DayOfYear(), 366);
    EXPECT_EQ(DateTime(2023, 12, 31).DayOfYear(), 365);
    // 31 + 29 + 1 = 61; without the leap day 1 March would be day 60.
    EXPECT_EQ(DateTime(2024, 3, 1).DayOfYear(), 61);
    EXPECT_EQ(leap.DayOfWeek(), 2); // a Tuesday
    EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), 1);
    EXPECT_EQ(leap.Date(), DateTime(2024, 12, 31));
    EXPECT_EQ(DateTime(2024, 3, 1) - DateTime(2024, 2, 28), DateTime::Ticks(2 * DateTime::TICKS_PER_DAY));
    // 28 February 00:00 plus 36 hours is noon on the 29th, a day that exists only because 2024 is
    // a leap year.
    EXPECT_EQ((DateTime(2024, 2, 28) + hours(36)).Day(), 29);
}

TEST(DateTime, NowAndKindsFollowTheWallClock) {
    Engine::Context context; // this test's clock and settings end with it, even when it fails
    // 01:00 UTC with an offset of -3 hours is 22:00 on the previous day, so every local conversion
    // here also crosses a year boundary.
    Engine::WallClock::SetManual(sys_days(2024y / January / 1) + 1h, -3h);
    EXPECT_EQ(DateTime::UtcNow(), DateTime(2024, 1, 1, 1, 0, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(DateTime::Now(), DateTime(2023, 12, 31, 22));
    EXPECT_EQ(DateTime::Now().Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::Now().ToUniversalTime(), DateTime::UtcNow());
    EXPECT_EQ(DateTime::UtcNow().ToLocalTime(), DateTime::Now());
    EXPECT_EQ(DateTime::UtcNow().ToTimePoint(), Engine::WallClock::NowUtc());
}

TEST(DateTime, IsoTextRoundTripsAndRejectsMalformedText) {
    Engine::Context context; // this test's clock and settings end with it, even when it fails
    struct Case {
        DateTime value;
        const char* text;
    };
    // The fraction drops trailing zeros: 120 ms is written as .12, while a single tick needs all
    // seven digits. Only the Utc value ends in Z.
    const Case cases[] = {
        {DateTime(), "0001-01-01T00:00:00"},
        {DateTime(2024, 2, 29, 23, 59, 58, 120, DateTimeKind::Utc), "2024-02-29T23:59:58.12Z"},
        {DateTime(DateTime(2020, 5, 6).GetTicks() + 1), "2020-05-06T00:00:00.0000001"},
        {DateTime(DateTime::MAX_TICKS), "9999-12-31T23:59:59.9999999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToIsoString(), c.text);
        auto back = DateTime::ParseIso(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, c.value);
        EXPECT_EQ(back->Kind(), c.value.Kind());
    }
    // An offset names an instant, read as local time.
    Engine::WallClock::SetManual(sys_days(2024y / January / 1), 1h);
    // 12:00 at +02:00 is 10:00 UTC, and the clock's offset of one hour makes that 11:00 local.
    EXPECT_EQ(*DateTime::ParseIso("2024-06-01T12:00:00+02:00"), DateTime(2024, 6, 1, 11));
    // The texts fail for different reasons: nothing at all, month 13, 30 February, hour 25, an
    // unknown zone letter, a one-digit month, a one-digit offset hour and year 0.
    for (const char* bad : {"", "2024-13-01T00:00:00", "2024-02-30", "2024-01-01T25:00:00",
                            "2024-01-01T10:00:00Q", "2024-1-01", "2024-01-01T10:00:00+2:00", "0000-01-01"}) {
        EXPECT_FALSE(DateTime::ParseIso(bad)) << bad;
    }
}
