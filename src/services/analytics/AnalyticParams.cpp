/*
 * Writes JSON values as compact text with its own number formatting. Write picks the form by kind
 * and calls itself for array items; objects go to WriteObject, which calls back into Write for
 * each member, and both append to one shared string. Strings and keys go through
 * boost::json::serialize, which quotes and escapes them.
 */
#include "services/analytics/AnalyticParams.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <charconv>
#include <cmath>

namespace Tovik {
namespace {

// Without a precision argument, to_chars gives the fewest digits that read back as the same value.
// The buffer is longer than any integer, float or double needs, so the error code is not
// consulted.
template <typename T> std::string Shortest(T value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string DoubleText(double value) {
    if (!std::isfinite(value)) {
        // JSON has no literal for these.
        return "null";
    }
    // A float widened to double prints with its float digits (0.1f as 0.1, not 0.10000000149).
    float narrow = static_cast<float>(value);
    // 0.1f widened to double survives the round trip through float and is printed from the float;
    // the double 0.1 changes when narrowed, so it is printed from the double. Both come out as
    // 0.1.
    if (static_cast<double>(narrow) == value) {
        return Shortest(narrow);
    }
    return Shortest(value);
}

void Write(std::string& out, const boost::json::value& value);

void WriteObject(std::string& out, const boost::json::object& object) {
    out += '{';
    bool first = true;
    for (const auto& member : object) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += boost::json::serialize(member.key());
        out += ':';
        Write(out, member.value());
    }
    out += '}';
}

void Write(std::string& out, const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::null:
        out += "null";
        break;
    case boost::json::kind::bool_:
        out += value.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::int64:
        out += Shortest(value.get_int64());
        break;
    case boost::json::kind::uint64:
        out += Shortest(value.get_uint64());
        break;
    case boost::json::kind::double_:
        out += DoubleText(value.get_double());
        break;
    case boost::json::kind::string:
        out += boost::json::serialize(value.get_string());
        break;
    case boost::json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value.get_array()) {
            if (!first) {
                out += ',';
            }
            first = false;
            Write(out, item);
        }
        out += ']';
        break;
    }
    case boost::json::kind::object:
        WriteObject(out, value.get_object());
        break;
    }
}

} // namespace

// A null pointer gives null while an empty map gives {}, so the two stay distinguishable.
std::string AnalyticParamsText::ToJson(const AnalyticParams* params) {
    if (params == nullptr) {
        return "null";
    }
    std::string out;
    WriteObject(out, *params);
    return out;
}

std::string AnalyticParamsText::ToJson(const boost::json::value& value) {
    std::string out;
    Write(out, value);
    return out;
}

std::string AnalyticParamsText::Number(float value) {
    return Shortest(value);
}

} // namespace Tovik
