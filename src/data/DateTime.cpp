/*
 * Converts a single tick count to and from calendar fields, text and the system clock. Dates go
 * through the chrono calendar as whole days since FIRST_DAY, while the time of day comes from
 * division and remainder of the ticks. The readers move a Scanner forward over the text, give up
 * at the first mismatch and check ranges before they build a value. Wall-clock offsets come in
 * only where a value changes between UTC and local time.
 */
#include "data/DateTime.h"

#include "engine/time/WallClock.h"

#include <algorithm>
#include <cassert>
#include <charconv>

namespace Tovik {
namespace {

using namespace std::chrono;

// The day that begins at tick 0; CivilDate and TicksOfDate must count from the same day to be
// inverses.
constexpr sys_days FIRST_DAY = sys_days(year{1} / January / 1);

// The division drops the time of day. It rounds down only because ticks are not negative, which
// the clamping constructor ensures.
year_month_day CivilDate(int64_t ticks) {
    return year_month_day(FIRST_DAY + days(ticks / DateTime::TICKS_PER_DAY));
}

// Does not check its fields, so callers validate them first. 1970-01-01 lies 719,162 days after
// FIRST_DAY, which gives UNIX_EPOCH_TICKS.
int64_t TicksOfDate(int y, int m, int d) {
    return static_cast<int64_t>((sys_days(year{y} / month(m) / day(d)) - FIRST_DAY).count()) *
           DateTime::TICKS_PER_DAY;
}

// The width is a minimum: 7 at width 2 gives "07", but 2024 at width 2 stays "2024".
void AppendNumber(std::string& out, int64_t value, int width) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) {
        out += '0';
    }
    out.append(buffer, end);
}

// A small scanner over text, for the readers below.
struct Scanner {
    std::string_view text;
    size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // Moves on only when the character matches, so a caller can try one alternative after another.
    bool Accept(char c) {
        if (!AtEnd() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    void SkipSpaces() {
        while (!AtEnd() && text[pos] == ' ') {
            ++pos;
        }
    }
    // Reads between minDigits and maxDigits decimal digits.
    std::optional<int> Number(int minDigits, int maxDigits, int* digits = nullptr) {
        // Stops after maxDigits and leaves further digits unread: "123" read with a maximum of 2
        // gives 12, and the "3" then fails the caller's next Accept. Digits read before a failure
        // are not given back.
        int value = 0;
        int count = 0;
        while (!AtEnd() && count < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++count;
        }
        if (count < minDigits) {
            return std::nullopt;
        }
        if (digits) {
            *digits = count;
        }
        return value;
    }
};

// The chrono check knows month lengths and leap years: 29 February passes for 2024 and fails for
// 2023. The year limits keep the result within MAX_TICKS.
bool ValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 &&
           year_month_day(year{y} / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d))).ok();
}

// Neither 24:00 nor a leap second written as 60 is accepted.
bool ValidTime(int h, int mi, int s) {
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60;
}

// Reads an optional fraction of a second after the seconds: ".1234567" (more digits are cut).
std::optional<int64_t> Fraction(Scanner& in) {
    // No point means no fraction, which is zero and not a failure; a point without digits fails
    // below.
    if (!in.Accept('.')) {
        return 0;
    }
    int64_t ticks = 0;
    int digits = 0;
    while (!in.AtEnd() && in.text[in.pos] >= '0' && in.text[in.pos] <= '9') {
        // Digits past the seventh are below one tick. They are still stepped over, so the scanner
        // ends after the fraction.
        if (digits < 7) {
            ticks = ticks * 10 + (in.text[in.pos] - '0');
        }
        ++digits;
        ++in.pos;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // Scales a short fraction to ticks: ".25" is read as 25 and multiplied by ten five times,
    // giving 2,500,000.
    for (int i = digits; i < 7; ++i) {
        ticks *= 10;
    }
    return ticks;
}

// The time of day "H:mm[:ss[.f]]"; the hour may have one digit.
std::optional<int64_t> TimeOfDay(Scanner& in, int hourDigits) {
    auto h = in.Number(hourDigits, 2);
    if (!h || !in.Accept(':')) {
        return std::nullopt;
    }
    auto mi = in.Number(2, 2);
    std::optional<int> s = 0;
    std::optional<int64_t> fraction = 0;
    // Seconds and fraction start at zero, so "12:30" is complete. A fraction is looked for only
    // after seconds; in "12:30.5" the ".5" stays unread and the callers refuse it.
    if (mi && in.Accept(':')) {
        s = in.Number(2, 2);
        fraction = Fraction(in);
    }
    // The optionals are tested before ValidTime, which dereferences them.
    if (!mi || !s || !fraction || !ValidTime(*h, *mi, *s)) {
        return std::nullopt;
    }
    return (*h * 3600LL + *mi * 60LL + *s) * DateTime::TICKS_PER_SECOND + *fraction;
}

} // namespace

// The sums and differences that make a new DateTime also come through here, so they stop at either
// end of the range instead of leaving it.
DateTime::DateTime(int64_t ticks, DateTimeKind kind)
    : m_Ticks(std::clamp<int64_t>(ticks, 0, MAX_TICKS)), m_Kind(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : m_Kind(kind) {
    // The asserts vanish when NDEBUG is defined, and this constructor does not clamp, so the
    // caller must pass valid fields.
    assert(ValidDate(year, month, day) && "DateTime: no such date");
    assert(ValidTime(hour, minute, second) && millisecond >= 0 && millisecond < 1000 &&
           "DateTime: no such time");
    m_Ticks = TicksOfDate(year, month, day) + (hour * 3600LL + minute * 60LL + second) * TICKS_PER_SECOND +
              millisecond * 10'000LL;
}

DateTime DateTime::FromTimePoint(system_clock::time_point utc, DateTimeKind kind) {
    // Moves the origin from 1970 to year 1.
    int64_t ticks = UNIX_EPOCH_TICKS + duration_cast<Ticks>(utc.time_since_epoch()).count();
    if (kind == DateTimeKind::Local) {
        // The offset is asked for at this very instant, since it may change over the year. Two
        // hours add 72,000,000,000 ticks.
        ticks += duration_cast<Ticks>(Engine::WallClock::UtcOffset(utc)).count();
    }
    return DateTime(ticks, kind);
}

DateTime DateTime::Now() {
    return FromTimePoint(Engine::WallClock::NowUtc(), DateTimeKind::Local);
}
DateTime DateTime::UtcNow() {
    return FromTimePoint(Engine::WallClock::NowUtc(), DateTimeKind::Utc);
}

int DateTime::Year() const {
    return static_cast<int>(CivilDate(m_Ticks).year());
}
int DateTime::Month() const {
    // A chrono month converts only to unsigned, hence the two casts.
    return static_cast<int>(static_cast<unsigned>(CivilDate(m_Ticks).month()));
}
int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(CivilDate(m_Ticks).day()));
}
// Whole hours since tick 0, which is a midnight, so the remainder by 24 is the hour of the day.
// The smaller units work alike.
int DateTime::Hour() const {
    return static_cast<int>(m_Ticks / (3600 * TICKS_PER_SECOND) % 24);
}
int DateTime::Minute() const {
    return static_cast<int>(m_Ticks / (60 * TICKS_PER_SECOND) % 60);
}
int DateTime::Second() const {
    return static_cast<int>(m_Ticks / TICKS_PER_SECOND % 60);
}
int DateTime::Millisecond() const {
    return static_cast<int>(m_Ticks / 10'000 % 1000);
}

// Whole days since 1 January, plus one: 1 February has 31 days before it and gives 32.
int DateTime::DayOfYear() const {
    return static_cast<int>((m_Ticks - TicksOfDate(Year(), 1, 1)) / TICKS_PER_DAY) + 1;
}

// Day 0 gives 1, Monday. For 1970-01-01, 719,163 modulo 7 is 4, a Thursday.
int DateTime::DayOfWeek() const {
    // 1 January of year 1 was a Monday.
    return static_cast<int>((m_Ticks / TICKS_PER_DAY + 1) % 7);
}

DateTime DateTime::Date() const {
    return DateTime(m_Ticks - m_Ticks % TICKS_PER_DAY, m_Kind);
}

// The kind is not consulted: the ticks are measured from the Unix epoch as they stand.
system_clock::time_point DateTime::ToTimePoint() const {
    // The system clock spans a few centuries around 1970; instants beyond it are clamped.
    constexpr int64_t span = 290LL * 365 * TICKS_PER_DAY;
    // With a nanosecond clock the cast multiplies by 100; 290 years of 365 days become about
    // 9.15e18, just under the 64-bit limit of about 9.22e18.
    int64_t sinceEpoch = std::clamp(m_Ticks - UNIX_EPOCH_TICKS, -span, span);
    return system_clock::time_point(duration_cast<system_clock::duration>(Ticks(sinceEpoch)));
}

DateTime DateTime::ToLocalTime() const {
    // A value already of the wanted kind is returned as it is, so converting twice does not apply
    // the offset twice.
    if (m_Kind == DateTimeKind::Local) {
        return *this;
    }
    return DateTime(m_Ticks + duration_cast<Ticks>(Engine::WallClock::UtcOffset(ToTimePoint())).count(),
                    DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (m_Kind == DateTimeKind::Utc) {
        return *this;
    }
    return DateTime(m_Ticks - duration_cast<Ticks>(Engine::WallClock::UtcOffset(ToTimePoint())).count(),
                    DateTimeKind::Utc);
}

std::string DateTime::ToIsoString() const {
    std::string out = Format("yyyy-MM-ddTHH:mm:ss");
    if (int64_t fraction = m_Ticks % TICKS_PER_SECOND) {
        int width = 7;
        // Drops trailing zeros and narrows the width with them, which keeps the leading ones:
        // 50,000 ticks become 5 at width 3, written ".005". The fraction is not zero here, so the
        // loop ends.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --width;
        }
        out += '.';
        AppendNumber(out, fraction, width);
    }
    if (m_Kind == DateTimeKind::Utc) {
        out += 'Z';
    }
    return out;
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
    Scanner in{text};
    auto y = in.Number(4, 4);
    if (!y || !in.Accept('-')) {
        return std::nullopt;
    }
    auto m = in.Number(2, 2);
    if (!m || !in.Accept('-')) {
        return std::nullopt;
    }
    auto d = in.Number(2, 2);
    if (!d || !ValidDate(*y, *m, *d)) {
        return std::nullopt;
    }
    int64_t ticks = TicksOfDate(*y, *m, *d);
    // A date alone is midnight, local kind.
    if (in.AtEnd()) {
        return DateTime(ticks);
    }
    if (!in.Accept('T') && !in.Accept(' ')) {
        return std::nullopt;
    }
    auto time = TimeOfDay(in, 2);
    if (!time) {
        return std::nullopt;
    }
    ticks += *time;
    if (in.Accept('Z')) {
        return in.AtEnd() ? std::optional(DateTime(ticks, DateTimeKind::Utc)) : std::nullopt;
    }
    if (in.AtEnd()) {
        return DateTime(ticks);
    }
    // Without a sign the value is 0, which the test below refuses along with a malformed offset.
    int sign = in.Accept('+') ? 1 : (in.Accept('-') ? -1 : 0);
    auto oh = in.Number(2, 2);
    if (sign == 0 || !oh || !in.Accept(':')) {
        return std::nullopt;
    }
    auto om = in.Number(2, 2);
    if (!om || !in.AtEnd() || *oh > 14 || *om > 59) {
        return std::nullopt;
    }
    // The text's time is ahead of UTC by the offset, so the offset is taken away: 12:00+02:00 is
    // 10:00 UTC. The result is then turned into local time, and the written offset is not kept.
    DateTime utc(ticks - sign * (*oh * 3600LL + *om * 60LL) * TICKS_PER_SECOND, DateTimeKind::Utc);
    return utc.ToLocalTime();
}

std::string DateTime::Format(std::string_view pattern) const {
    std::string out;
    year_month_day date = CivilDate(m_Ticks);
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        // A run of one letter is a single field, and its length is the minimum width. There is no
        // way to quote a field letter, so literal text must avoid y, M, d, H, m, s and f.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        int width = static_cast<int>(run);
        switch (c) {
        case 'y':
            AppendNumber(out, static_cast<int>(date.year()), width);
            break;
        case 'M':
            AppendNumber(out, static_cast<unsigned>(date.month()), width);
            break;
        case 'd':
            AppendNumber(out, static_cast<unsigned>(date.day()), width);
            break;
        case 'H':
            AppendNumber(out, Hour(), width);
            break;
        case 'm':
            AppendNumber(out, Minute(), width);
            break;
        case 's':
            AppendNumber(out, Second(), width);
            break;
        case 'f': {
            int64_t fraction = m_Ticks % TICKS_PER_SECOND;
            // Cuts the seven tick digits down to the run's length without rounding: 2,500,000
            // under "fff" is divided four times and gives 250.
            for (size_t k = run; k < 7; ++k) {
                fraction /= 10;
            }
            AppendNumber(out, fraction, width);
            break;
        }
        default:
            // The whole run is copied, so repeated separators keep their number.
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // Tried first; the two forms cannot be confused, as ISO needs four digits and a dash at the
    // start.
    if (auto iso = ParseIso(text)) {
        return iso;
    }
    Scanner in{text};
    // The month comes first: "3/4/2024" is 4 March.
    auto m = in.Number(1, 2);
    if (!m || !in.Accept('/')) {
        return std::nullopt;
    }
    auto d = in.Number(1, 2);
    if (!d || !in.Accept('/')) {
        return std::nullopt;
    }
    auto y = in.Number(4, 4);
    if (!y || !ValidDate(*y, *m, *d)) {
        return std::nullopt;
    }
    int64_t ticks = TicksOfDate(*y, *m, *d);
    in.SkipSpaces();
    if (in.AtEnd()) {
        return DateTime(ticks);
    }
    auto time = TimeOfDay(in, 1);
    // Nothing may follow the time in this form, so a "Z", an offset or an AM/PM mark makes the
    // text unreadable.
    if (!time || !in.AtEnd()) {
        return std::nullopt;
    }
    return DateTime(ticks + *time);
}

} // namespace Tovik
