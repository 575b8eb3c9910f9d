#pragma once
// The logging sink of the editor and of test configurations: every push becomes a log line.
#include "services/analytics/IAnalyticEvent.h"

namespace Tovik {

class AnalyticEventMock final : public IAnalyticEvent {
public:
    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) override;
    void SetUserProperty(const std::string& name, const std::string& property) override;

    bool IsDisable() const override { return m_IsDisable; }
    void SetIsDisable(bool disable) override { m_IsDisable = disable; }

private:
    bool m_IsDisable = false;
};

} // namespace Tovik
