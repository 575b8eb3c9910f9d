#pragma once
#include <boost/json/value.hpp>
#include <string_view>

namespace Engine {

// "a string", "an integer", ... for messages about a JSON value of the wrong kind.
std::string_view JsonKindName(const boost::json::value& v);

} // namespace Engine
