/*
 * Updates two activity counters from the time server's local time and writes them back to the
 * store. ReadTicks turns missing or unreadable instants into "absent", and UpdateTimeNow picks a
 * replacement. The getters return the values of the latest update, or 1 before the first one.
 */
#include "services/RetentionModule.h"

#include "data/IDataService.h"
#include "data/NumberText.h"
#include "data/UnreadableValues.h"
#include "engine/core/Debug.h"
#include "services/online/ITimeServer.h"

#include <limits>

namespace Tovik {

std::optional<int64_t> RetentionModule::ReadTicks(std::string_view key) {
    if (!m_Data.HasKey(key)) {
        return std::nullopt;
    }
    std::string text = m_Data.GetString(key, "");
    if (std::optional<int64_t> ticks = NumberText::Parse<int64_t>(text)) {
        return ticks;
    }
    // The raw text is set aside first, because UpdateTimeNow then overwrites the key with a valid
    // tick count.
    std::filesystem::path kept = UnreadableValues::Keep(key, text);
    Engine::Debug::LogError(
        "RetentionModule: the stored value of \"" + std::string(key) +
        "\" is not a tick count; it counts as absent" +
        (kept.empty() ? std::string(" (it could not be kept aside)") : "; kept in " + kept.string()));
    return std::nullopt;
}

void RetentionModule::UpdateTimeNow() {
    const DateTime now = m_Time.GetTimeNowToLocal();
    const int64_t nowTicks = now.GetTicks();
    const std::string nowText = NumberText::Format(nowTicks);

    std::optional<int64_t> first = ReadTicks(FIRST_TIME_KEY);
    std::optional<int64_t> last;
    if (!first) {
        // Without a first instant both start at now, even if a last instant is stored, so this
        // update adds no new date.
        first = last = nowTicks;
        m_Data.SetString(FIRST_TIME_KEY, nowText);
        m_Data.SetString(LAST_TIME_KEY, nowText);
    } else {
        last = ReadTicks(LAST_TIME_KEY);
        if (!last) {
            last = nowTicks;
        }
    }
    m_FirstTime = DateTime(*first);
    m_LastTime = DateTime(*last);

    m_CountDate = m_Data.GetInt(COUNT_DATE_KEY, 1);
    m_CountDay = m_Data.GetInt(COUNT_DAY_KEY, 1);

    // Compares with the previous update, so it must run before LAST_TIME_KEY is rewritten.
    if (m_LastTime.Date() != now.Date() && m_CountDate < std::numeric_limits<int>::max()) {
        ++m_CountDate;
    }
    m_Data.SetString(LAST_TIME_KEY, nowText);

    // Counts full 24-hour spans, not dates: a first update on Monday at 20:00 and one on Tuesday
    // at 08:00 give day count 1 but date count 2. If the clock is a full day or more behind the
    // first instant, the stored day count stays.
    const int64_t days = (now - m_FirstTime).count() / DateTime::TICKS_PER_DAY;
    if (days >= 0) {
        m_CountDay = days >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                             : static_cast<int>(days) + 1;
    }
    m_Data.SetInt(COUNT_DATE_KEY, m_CountDate);
    m_Data.SetInt(COUNT_DAY_KEY, m_CountDay);
}

} // namespace Tovik
