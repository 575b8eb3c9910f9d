#pragma once
// The player's country from the public IP address, and its world region.
// Main thread only; callbacks run on the main thread.
#include <functional>
#include <string>

namespace Tovik {

class IUserLocation {
public:
    virtual ~IUserLocation() = default;

    // Asks the lookup service once; the callback gets whether a location was obtained.
    virtual void RequestInfo(std::function<void(bool)> callback) = 0;
    virtual std::string GetAddressInfo() const = 0;
    virtual std::string GetCountryName() const = 0;
    virtual std::string GetCountryCode() const = 0;
    // The first region, in table order, that lists the country; empty when none does.
    virtual std::string GetRegion() const = 0;
    virtual bool IsRegionGDPR() const = 0;
    virtual bool IsHasInfo() const = 0;
};

} // namespace Tovik
