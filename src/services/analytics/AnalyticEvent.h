#pragma once
// Base of every tracking event: it knows its name, value and parameters and reads the state it
// reports on when asked. Built, pushed once through the hub, dropped.
#include "services/analytics/AnalyticParams.h"

#include <string>

namespace Tovik::TrackingEvent {

class AnalyticEvent {
public:
    virtual ~AnalyticEvent() = default;

    virtual std::string Name() const;
    virtual float GetValue() const;
    // A new map on every call; overrides call the base first and add their keys to what it returns.
    virtual AnalyticParamsPtr GetParams() const;
};

} // namespace Tovik::TrackingEvent
