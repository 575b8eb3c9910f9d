#pragma once
// The time server and the location as the hub hands them out: each wraps the bound module and
// lets the debug menu's faults (ServiceFaults) through: the time server unreachable or skewed, the
// location answering a chosen country. With no fault on they answer exactly as the module does.
// Main thread only.
#include "services/online/ITimeServer.h"
#include "services/online/IUserLocation.h"

#include <memory>

namespace Tovik {

class FaultyTimeServer final : public ITimeServer {
public:
    explicit FaultyTimeServer(std::unique_ptr<ITimeServer> inner) : m_Inner(std::move(inner)) {}

    void SetCheckType(TimeCheckType checkType) override { m_Inner->SetCheckType(checkType); }
    // While unreachable, every answer is a failure.
    void RequestTimeAuto(float delayTime, std::function<void(bool)> callback) override;
    void RequestTimeNow(std::function<void(bool)> callback) override;
    bool IsHaveTimeNow() const override;
    DateTime GetTimeNowToLocal() const override;
    DateTime GetTimeNow() const override;
    void SetServerURL(const std::string& url) override { m_Inner->SetServerURL(url); }

    ITimeServer& Inner() const { return *m_Inner; }

private:
    static std::function<void(bool)> Filter(std::function<void(bool)> callback);
    std::unique_ptr<ITimeServer> m_Inner;
};

class FaultyUserLocation final : public IUserLocation {
public:
    explicit FaultyUserLocation(std::unique_ptr<IUserLocation> inner) : m_Inner(std::move(inner)) {}

    // With a chosen country the answer is that country, at once.
    void RequestInfo(std::function<void(bool)> callback) override;
    std::string GetAddressInfo() const override;
    std::string GetCountryName() const override;
    std::string GetCountryCode() const override;
    std::string GetRegion() const override;
    bool IsRegionGDPR() const override;
    bool IsHasInfo() const override;

    IUserLocation& Inner() const { return *m_Inner; }

private:
    std::unique_ptr<IUserLocation> m_Inner;
};

} // namespace Tovik
