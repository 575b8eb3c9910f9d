#pragma once
// The parameters of an analytics push: names to values of any JSON kind, in insertion order.
// A push hands the map on by pointer: the hub fills it in place, and a sink that holds a push
// back keeps that very map, so later changes by the caller reach the held push too.
#include <boost/json/object.hpp>

#include <memory>
#include <string>

namespace Tovik {

using AnalyticParams = boost::json::object;
using AnalyticParamsPtr = std::shared_ptr<AnalyticParams>;

class AnalyticParamsText {
public:
    // Compact JSON of the map; a missing map is the literal null. Numbers in their shortest
    // round-trip form (1, 1.5, 0.1), not the exponent form of the JSON library's writer.
    static std::string ToJson(const AnalyticParams* params);
    static std::string ToJson(const boost::json::value& value);
    // A pushed value as text: 1 for 1, 2.5 for 2.5.
    static std::string Number(float value);
};

} // namespace Tovik
