#pragma once
// The time server of a simulated player: it answers at once with the simulated local time, as
// the framework's server does in its offline check mode with the device clock. Not thread-safe.
#include "services/online/ITimeServer.h"

namespace Tovik::Sim {

class SimTimeServer final : public ITimeServer {
public:
    void SetNow(DateTime now) { m_Now = now; }

    void SetCheckType(TimeCheckType) override {}
    void RequestTimeAuto(float, std::function<void(bool)>) override {}
    void RequestTimeNow(std::function<void(bool)> callback) override {
        if (callback) {
            callback(true);
        }
    }
    bool IsHaveTimeNow() const override { return false; }
    DateTime GetTimeNowToLocal() const override { return m_Now; }
    DateTime GetTimeNow() const override { return m_Now; }
    void SetServerURL(const std::string&) override {}

private:
    DateTime m_Now;
};

} // namespace Tovik::Sim
