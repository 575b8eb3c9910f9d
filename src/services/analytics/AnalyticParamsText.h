#pragma once
// Text forms of what a push carries, for log lines and the social SDK's event file.
#include "services/analytics/AnalyticParams.h"

#include <string>

namespace Tovik {

class AnalyticParamsText {
public:
    // Compact JSON of the map through the JSON service's writer; a missing map is the literal null.
    static std::string ToJson(const AnalyticParams* params);
    // A pushed value in its shortest form: 1 for 1, 2.5 for 2.5.
    static std::string Number(float value);
};

} // namespace Tovik
