#pragma once
// The server's time, with the device clock as the fallback while no answer is held.
// Main thread only; callbacks run on the main thread, at most once per accepted request.
#include "data/DateTime.h"
#include "services/online/TimeCheckType.h"

#include <functional>
#include <string>

namespace Tovik {

class ITimeServer {
public:
    virtual ~ITimeServer() = default;

    virtual void SetCheckType(TimeCheckType checkType) = 0;
    // Asks again every delayTime real seconds, from the next frame on, for the runner's life.
    virtual void RequestTimeAuto(float delayTime, std::function<void(bool)> callback) = 0;
    // Ignored (its callback never called) while a request is in flight.
    virtual void RequestTimeNow(std::function<void(bool)> callback) = 0;
    virtual bool IsHaveTimeNow() const = 0;
    // The instant of the last answer, or the device's local time (kind Local) without one.
    virtual DateTime GetTimeNowToLocal() const = 0;
    virtual DateTime GetTimeNow() const = 0;
    // Only http and https addresses are taken; another keeps the current address.
    virtual void SetServerURL(const std::string& url) = 0;
};

} // namespace Tovik
