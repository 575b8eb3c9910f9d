/*
 * Turns a parameter map and a pushed value into text. The map is copied into a JSON value for the
 * serializer, so the caller's map stays unchanged.
 */
#include "services/analytics/AnalyticParamsText.h"

#include "data/JsonConvert.h"

#include <charconv>

namespace Tovik {

std::string AnalyticParamsText::ToJson(const AnalyticParams* params) {
    if (params == nullptr) {
        return "null";
    }
    return JsonConvert::Serialize(boost::json::value(*params));
}

std::string AnalyticParamsText::Number(float value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace Tovik
