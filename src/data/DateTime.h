#pragma once
// A calendar date and time: 100-nanosecond ticks since 1 January of year 1, local or UTC.
// "Now" comes from Engine::WallClock, so tests choose the instant and the UTC offset.
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

enum class DateTimeKind { Local, Utc };

class DateTime {
public:
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr int64_t TICKS_PER_DAY = 86'400 * TICKS_PER_SECOND;
    static constexpr int64_t UNIX_EPOCH_TICKS = 621'355'968'000'000'000;
    static constexpr int64_t MAX_TICKS = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;
    // Ticks outside [0, MAX_TICKS] are clamped.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Local);
    // Fields out of range (month 13, day 32, ...) assert.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Local);

    static DateTime Now();
    static DateTime UtcNow();
    static DateTime FromTimePoint(std::chrono::system_clock::time_point utc, DateTimeKind kind);

    int64_t GetTicks() const { return m_Ticks; }
    DateTimeKind Kind() const { return m_Kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    // 1 for 1 January.
    int DayOfYear() const;
    // 0 for Sunday.
    int DayOfWeek() const;
    // Midnight of the same day, same kind.
    DateTime Date() const;

    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;
    std::chrono::system_clock::time_point ToTimePoint() const;

    DateTime operator+(Ticks span) const { return DateTime(m_Ticks + span.count(), m_Kind); }
    DateTime operator-(Ticks span) const { return DateTime(m_Ticks - span.count(), m_Kind); }
    // The difference of the tick counts; the kinds are not consulted.
    Ticks operator-(const DateTime& other) const { return Ticks(m_Ticks - other.m_Ticks); }
    bool operator==(const DateTime& other) const { return m_Ticks == other.m_Ticks; }
    std::strong_ordering operator<=>(const DateTime& other) const { return m_Ticks <=> other.m_Ticks; }

    // The JSON form: "yyyy-MM-ddTHH:mm:ss", a fraction of up to seven digits when there is one,
    // and "Z" for UTC. A local value carries no offset.
    std::string ToIsoString() const;
    // Reads the JSON form; a value with an offset becomes local time at that instant.
    static std::optional<DateTime> ParseIso(std::string_view text);

    // Patterns of yyyy, MM, M, dd, d, HH, H, mm, m, ss, s and f (fraction digits); "/" and ":"
    // are written as themselves and every other character literally.
    std::string Format(std::string_view pattern) const;
    // A general reader: month/day/year with an optional time, or the ISO form.
    static std::optional<DateTime> Parse(std::string_view text);

private:
    int64_t m_Ticks = 0;
    DateTimeKind m_Kind = DateTimeKind::Local;
};

} // namespace Tovik
