#pragma once
// The social network's app-events sink. Pushes made before its SDK is ready are held back in
// arrival order, without limit, and sent when the cache is drained.
#include "services/analytics/AnalyticEventData.h"
#include "services/analytics/IAnalyticEvent.h"

#include <vector>

namespace Tovik {

class FBAnalyticEvent final : public IAnalyticEvent {
public:
    void Init() override;
    void PushCachedEvents() override;
    void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) override;
    // User properties never reach this back end.
    void SetUserProperty(const std::string& name, const std::string& property) override;

    bool IsDisable() const override { return m_IsDisable; }
    void SetIsDisable(bool disable) override { m_IsDisable = disable; }

    const std::vector<AnalyticEventData>& CachedEvents() const { return m_ListCachedEvents; }

private:
    std::vector<AnalyticEventData> m_ListCachedEvents;
    bool m_IsDisable = false;
};

} // namespace Tovik
