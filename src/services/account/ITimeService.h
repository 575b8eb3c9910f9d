#pragma once
// Countdown formatter: a number of seconds split into days, hours, minutes and seconds.
#include <string>

namespace Tovik {

class ITimeService {
public:
    virtual ~ITimeService() = default;

    virtual void SetTotalSeconds(int seconds) = 0;
    virtual int GetSeconds() const = 0;
    virtual int GetMinutes() const = 0;
    virtual int GetHours() const = 0;
    virtual std::string GetTimeString(bool withSpace) const = 0;
};

} // namespace Tovik
