#pragma once
// An analytics sink: hands each push to one analytics back end.
#include "services/analytics/AnalyticParams.h"

#include <string>

namespace Tovik {

class IAnalyticEvent {
public:
    virtual ~IAnalyticEvent() = default;

    virtual void Init() = 0;
    virtual void PushCachedEvents() = 0;
    // `param` may be null; a sink that holds the push back keeps the same map.
    virtual void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& property) = 0;

    // While set, pushes are dropped and nothing held back is sent or cleared.
    virtual bool IsDisable() const = 0;
    virtual void SetIsDisable(bool disable) = 0;
};

} // namespace Tovik
