#pragma once
// Records to JSON trees and back, over their Boost.Describe field descriptions.
//
// Boost.JSON's own conversion of described structs rejects a member the text lacks and
// writes enumerations as names; records need the opposite, so they go through this:
//   - public members (bases' first) in declaration order, as listed in BOOST_DESCRIBE_STRUCT;
//   - enumerations as their numbers (a described enumeration also reads from its name);
//   - std::optional writes null when empty (the nullable strings of the records);
//   - members the text lacks keep their current values, members it has beyond the record's
//     are ignored, and a value of the wrong type throws std::invalid_argument naming its path;
//   - float members are written in their shortest round-trip text (0.1f as 0.1);
//   - std::vector, std::map<std::string, T>, DateTime, bool, numbers, std::string, and
//     boost::json::value members (kept as they are).
#include "data/DateTime.h"

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tovik {

namespace JsonDetail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStringMap : std::false_type {};
template <class T, class C, class A> struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
concept Described = boost::describe::has_describe_members<T>::value;

// Where in the text a value sits, built only when an error is reported.
struct Path {
    const Path* parent = nullptr;
    std::string_view member;
    size_t index = 0;
    bool isIndex = false;

    std::string Text() const;
};

[[noreturn]] void Fail(const Path& path, std::string_view expected, const boost::json::value& got);
std::string_view KindName(const boost::json::value& value);

// Floats travel as the double nearest to their shortest decimal text, so 0.1f is written 0.1.
double WidenFloat(float value);

// Appends `s` as a quoted, escaped JSON string. Bytes that are not UTF-8 become U+FFFD (one
// for each broken sequence), so the text always reads back; true when that happened.
bool AppendJsonString(std::string& out, std::string_view s);

} // namespace JsonDetail

class JsonConvert {
public:
    template <class T> static boost::json::value ToValue(const T& value) { return Write(value); }

    // A value read over a default-constructed T.
    template <class T> static T FromValue(const boost::json::value& json) {
        T out{};
        ReadInto(json, out);
        return out;
    }

    // Reads over `out`: what the text lacks keeps out's values.
    template <class T> static void ReadInto(const boost::json::value& json, T& out) {
        JsonDetail::Path root;
        Read(json, out, root);
    }

    // Compact text. Doubles in their shortest round-trip form, with ".0" on whole numbers so
    // they read back as reals; NaN and infinities as the strings "NaN", "Infinity", "-Infinity".
    // Only valid UTF-8 is written: a broken sequence becomes U+FFFD and a warning names its path.
    static std::string Serialize(const boost::json::value& value);
    static void Serialize(const boost::json::value& value, std::string& out);
    // Throws std::invalid_argument with the position and the reason when the text is not JSON.
    static boost::json::value Parse(std::string_view text);

    template <class T> static std::string ToJson(const T& value) { return Serialize(Write(value)); }
    template <class T> static T FromJson(std::string_view text) { return FromValue<T>(Parse(text)); }

private:
    template <class T> static boost::json::value Write(const T& value) {
        using namespace JsonDetail;
        if constexpr (std::is_same_v<T, bool>) {
            return boost::json::value(value);
        } else if constexpr (std::is_enum_v<T>) {
            return Write(static_cast<std::underlying_type_t<T>>(value));
        } else if constexpr (std::is_integral_v<T>) {
            if constexpr (std::is_signed_v<T>) {
                return boost::json::value(static_cast<int64_t>(value));
            } else {
                return boost::json::value(static_cast<uint64_t>(value));
            }
        } else if constexpr (std::is_same_v<T, float>) {
            return boost::json::value(WidenFloat(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            return boost::json::value(static_cast<double>(value));
        } else if constexpr (std::is_same_v<T, std::string>) {
            return boost::json::value(boost::json::string(value));
        } else if constexpr (std::is_same_v<T, DateTime>) {
            return boost::json::value(boost::json::string(value.ToIsoString()));
        } else if constexpr (std::is_same_v<T, boost::json::value>) {
            return value;
        } else if constexpr (std::is_same_v<T, boost::json::object> ||
                             std::is_same_v<T, boost::json::array>) {
            return boost::json::value(value);
        } else if constexpr (IsOptional<T>::value) {
            return value ? Write(*value) : boost::json::value(nullptr);
        } else if constexpr (IsVector<T>::value) {
            boost::json::array array;
            array.reserve(value.size());
            for (const auto& item : value) {
                array.push_back(Write(item));
            }
            return array;
        } else if constexpr (IsStringMap<T>::value) {
            boost::json::object object;
            for (const auto& [key, item] : value) {
                object[key] = Write(item);
            }
            return object;
        } else if constexpr (Described<T>) {
            boost::json::object object;
            using Members = boost::describe::describe_members<T, boost::describe::mod_public |
                                                                     boost::describe::mod_inherited>;
            boost::mp11::mp_for_each<Members>(
                [&](auto member) { object[member.name] = Write(value.*member.pointer); });
            return object;
        } else {
            static_assert(sizeof(T) == 0,
                          "JsonConvert: describe the type with BOOST_DESCRIBE_STRUCT or add its case");
        }
    }

    template <class T>
    static void ReadInteger(const boost::json::value& json, T& out, const JsonDetail::Path& path) {
        using Limits = std::numeric_limits<T>;
        if (json.is_int64()) {
            int64_t v = json.get_int64();
            if (std::cmp_less(v, Limits::min()) || std::cmp_greater(v, Limits::max())) {
                JsonDetail::Fail(path, "an integer in range", json);
            }
            out = static_cast<T>(v);
        } else if (json.is_uint64()) {
            uint64_t v = json.get_uint64();
            if (std::cmp_greater(v, Limits::max())) {
                JsonDetail::Fail(path, "an integer in range", json);
            }
            out = static_cast<T>(v);
        } else if (json.is_double()) {
            // A whole number written as a real (1.0) is still that integer.
            double v = json.get_double();
            if (v != std::trunc(v) || v < static_cast<double>(Limits::min()) ||
                v > static_cast<double>(Limits::max())) {
                JsonDetail::Fail(path, "an integer", json);
            }
            out = static_cast<T>(v);
        } else {
            JsonDetail::Fail(path, "an integer", json);
        }
    }

    template <class T>
    static void Read(const boost::json::value& json, T& out, const JsonDetail::Path& path) {
        using namespace JsonDetail;
        if constexpr (std::is_same_v<T, bool>) {
            if (!json.is_bool()) {
                Fail(path, "true or false", json);
            }
            out = json.get_bool();
        } else if constexpr (std::is_enum_v<T>) {
            if constexpr (boost::describe::has_describe_enumerators<T>::value) {
                if (json.is_string()) {
                    if (!boost::describe::enum_from_string(std::string(json.get_string()).c_str(), out)) {
                        Fail(path, "a name of the enumeration", json);
                    }
                    return;
                }
            }
            std::underlying_type_t<T> number{};
            ReadInteger(json, number, path);
            out = static_cast<T>(number);
        } else if constexpr (std::is_integral_v<T>) {
            ReadInteger(json, out, path);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (json.is_number()) {
                out = static_cast<T>(json.to_number<double>());
            } else if (json.is_string() && json.get_string() == "NaN") {
                out = std::numeric_limits<T>::quiet_NaN();
            } else if (json.is_string() && json.get_string() == "Infinity") {
                out = std::numeric_limits<T>::infinity();
            } else if (json.is_string() && json.get_string() == "-Infinity") {
                out = -std::numeric_limits<T>::infinity();
            } else {
                Fail(path, "a number", json);
            }
        } else if constexpr (std::is_same_v<T, std::string>) {
            // A string that cannot be null reads null as empty.
            if (json.is_null()) {
                out.clear();
            } else if (json.is_string()) {
                out.assign(json.get_string().data(), json.get_string().size());
            } else {
                Fail(path, "a string", json);
            }
        } else if constexpr (std::is_same_v<T, DateTime>) {
            std::optional<DateTime> parsed;
            if (json.is_string()) {
                parsed = DateTime::ParseIso(json.get_string());
            }
            if (!parsed) {
                Fail(path, "a date and time (yyyy-MM-ddTHH:mm:ss)", json);
            }
            out = *parsed;
        } else if constexpr (std::is_same_v<T, boost::json::value>) {
            out = json;
        } else if constexpr (std::is_same_v<T, boost::json::object>) {
            if (!json.is_object()) {
                Fail(path, "an object", json);
            }
            out = json.get_object();
        } else if constexpr (std::is_same_v<T, boost::json::array>) {
            if (!json.is_array()) {
                Fail(path, "an array", json);
            }
            out = json.get_array();
        } else if constexpr (IsOptional<T>::value) {
            if (json.is_null()) {
                out.reset();
            } else {
                typename T::value_type item{};
                Read(json, item, path);
                out = std::move(item);
            }
        } else if constexpr (IsVector<T>::value) {
            out.clear();
            if (json.is_null()) {
                return;
            }
            if (!json.is_array()) {
                Fail(path, "an array", json);
            }
            const auto& array = json.get_array();
            out.reserve(array.size());
            for (size_t i = 0; i < array.size(); ++i) {
                Path itemPath{&path, {}, i, true};
                typename T::value_type item{};
                Read(array[i], item, itemPath);
                out.push_back(std::move(item));
            }
        } else if constexpr (IsStringMap<T>::value) {
            out.clear();
            if (json.is_null()) {
                return;
            }
            if (!json.is_object()) {
                Fail(path, "an object", json);
            }
            for (const auto& [key, item] : json.get_object()) {
                Path itemPath{&path, key, 0, false};
                typename T::mapped_type value{};
                Read(item, value, itemPath);
                out.emplace(std::string(key), std::move(value));
            }
        } else if constexpr (Described<T>) {
            // A null record keeps what it holds, as a record cannot be null here.
            if (json.is_null()) {
                return;
            }
            if (!json.is_object()) {
                Fail(path, "an object", json);
            }
            const auto& object = json.get_object();
            using Members = boost::describe::describe_members<T, boost::describe::mod_public |
                                                                     boost::describe::mod_inherited>;
            boost::mp11::mp_for_each<Members>([&](auto member) {
                if (const boost::json::value* item = object.if_contains(member.name)) {
                    Path memberPath{&path, member.name, 0, false};
                    Read(*item, out.*member.pointer, memberPath);
                }
            });
        } else {
            static_assert(sizeof(T) == 0,
                          "JsonConvert: describe the type with BOOST_DESCRIBE_STRUCT or add its case");
        }
    }
};

} // namespace Tovik
