#pragma once
// Active-day counters from the server time: "Dx", the number of distinct calendar dates with an
// update, and "Dy", whole days since the first update plus one. Kept in the plain store under
// "Retention.*"; the two instants as the decimal text of their local tick counts.
// Main thread only.
#include "data/DateTime.h"

#include <optional>
#include <string_view>

namespace Tovik {

class IDataService;
class ITimeServer;

class RetentionModule {
public:
    static constexpr std::string_view FIRST_TIME_KEY = "Retention.FirstTime";
    static constexpr std::string_view LAST_TIME_KEY = "Retention.LastTime";
    static constexpr std::string_view COUNT_DATE_KEY = "Retention.CountDate";
    static constexpr std::string_view COUNT_DAY_KEY = "Retention.CountDay";

    // Both must outlive the module.
    RetentionModule(IDataService& data, ITimeServer& time) : m_Data(data), m_Time(time) {}

    // Stored ticks that are not a number log one error naming the key, are kept aside and
    // count as absent.
    void UpdateTimeNow();
    int GetCountDate() const { return m_CountDate; }
    int GetCountDay() const { return m_CountDay; }

private:
    std::optional<int64_t> ReadTicks(std::string_view key);

    IDataService& m_Data;
    ITimeServer& m_Time;
    DateTime m_FirstTime;
    DateTime m_LastTime;
    int m_CountDate = 1;
    int m_CountDay = 1;
};

} // namespace Tovik
