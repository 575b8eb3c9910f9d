#pragma once
// Countdown text such as 01:02:05: only the leading parts that are not zero, each at least two digits.
#include "services/account/ITimeService.h"

#include <cstdint>

namespace Tovik {

class TimeModule final : public ITimeService {
public:
    void SetTotalSeconds(int seconds) override;
    int GetSeconds() const override { return seconds; }
    int GetMinutes() const override { return minutes; }
    int GetHours() const override { return hours; }
    int GetDays() const { return days; }
    // Days only when there are any, then hours, minutes and seconds; "05" for five seconds.
    std::string GetTimeString(bool withSpace) const override;
    // Always at least hours, minutes and seconds: "00:00:05" for five seconds.
    std::string GetTimeStringMin3(bool withSpace) const;

    int64_t totalSeconds = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    std::string format = "00";
    std::string split = ":";
    std::string split2 = " : ";

private:
    std::string Join(bool withSpace, int partCount) const;
};

} // namespace Tovik
