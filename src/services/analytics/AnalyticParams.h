#pragma once
// The parameters of an analytics push: names to values of any JSON kind, in insertion order.
// A push hands the map on by pointer: the hub fills it in place, and a sink that holds a push
// back keeps that very map, so later changes by the caller reach the held push too.
// Put a float in through JsonConvert::ToValue so that it is written as it reads (0.1, not 0.10000000149).
#include <boost/json/object.hpp>

#include <memory>

namespace Tovik {

using AnalyticParams = boost::json::object;
using AnalyticParamsPtr = std::shared_ptr<AnalyticParams>;

} // namespace Tovik
