/*
 * Supplies the defaults an event falls back on: the name EVENT, the value 1 and an empty parameter
 * map.
 */
#include "services/analytics/AnalyticEvent.h"

namespace Tovik::TrackingEvent {

std::string AnalyticEvent::Name() const {
    return "EVENT";
}

float AnalyticEvent::GetValue() const {
    return 1.0f;
}

AnalyticParamsPtr AnalyticEvent::GetParams() const {
    return std::make_shared<AnalyticParams>();
}

} // namespace Tovik::TrackingEvent
