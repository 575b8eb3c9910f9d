#pragma once
// The parameters of an analytics push: names to values of any JSON kind, in insertion order.
// A push hands the map on by pointer: the hub fills it in place, and a sink that holds a push
// back keeps that very map, so later changes by the caller reach the held push too.
// Put a float in through JsonConvert::ToValue so that it is written as it reads (0.1, not 0.10000000149).
#include <boost/json/object.hpp>

#include <memory>
#include <string>

namespace Tovik {

using AnalyticParams = boost::json::object;
using AnalyticParamsPtr = std::shared_ptr<AnalyticParams>;

class AnalyticParamsText {
public:
    // Compact JSON of the map through the JSON service's writer; a missing map is the literal null.
    static std::string ToJson(const AnalyticParams* params);
    // A pushed value in its shortest form: 1 for 1, 2.5 for 2.5.
    static std::string Number(float value);
};

} // namespace Tovik
