#pragma once
// A push held back until its back end is ready.
#include "services/analytics/AnalyticParams.h"

#include <string>

namespace Tovik {

struct AnalyticEventData {
    std::string eventName;
    float value = 0;
    AnalyticParamsPtr param; // the caller's map itself, not a copy
};

} // namespace Tovik
