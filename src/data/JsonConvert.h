#pragma once
// Records to JSON trees and back, over their Boost.Describe field descriptions: a writer and a
// reader that visit the engine's field walker.
//
// Boost.JSON's own conversion of described structs rejects a member the text lacks and
// writes enumerations as names; records need the opposite, so they go through this:
//   - public members (bases' first) in declaration order, as listed in BOOST_DESCRIBE_STRUCT;
//   - enumerations as their numbers (a described enumeration also reads from its name);
//   - std::optional writes null when empty (the nullable strings of the records), and so
//     does an empty std::shared_ptr (a nested record held by pointer);
//   - members the text lacks keep their current values, members it has beyond the record's
//     are ignored, and a value of the wrong type throws std::invalid_argument naming its path;
//   - float members are written in their shortest round-trip text (0.1f as 0.1);
//   - std::vector, std::map<std::string, T>, DateTime, bool, numbers, std::string, and
//     boost::json::value members (kept as they are).
#include "data/DateTime.h"
#include "engine/scene/FieldWalker.h"

#include <boost/json.hpp>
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

using Engine::FieldKind;
using Engine::FieldPath;

// "$", "$.items[1].count": a field path as the converter's messages write it.
std::string PathText(const FieldPath& path);

[[noreturn]] void Fail(const FieldPath& path, std::string_view expected, const boost::json::value& got);
std::string_view KindName(const boost::json::value& value);

// Floats travel as the double nearest to their shortest decimal text, so 0.1f is written 0.1.
double WidenFloat(float value);

// Appends `s` as a quoted, escaped JSON string. Bytes that are not UTF-8 become U+FFFD (one
// for each broken sequence), so the text always reads back; true when that happened.
bool AppendJsonString(std::string& out, std::string_view s);

template <class T>
inline constexpr bool IsJsonLeaf =
    std::is_same_v<T, DateTime> || std::is_same_v<T, boost::json::value> ||
    std::is_same_v<T, boost::json::object> || std::is_same_v<T, boost::json::array>;

struct Writer {
    boost::json::value Boolean(bool value, const FieldPath&) const { return boost::json::value(value); }
    template <class T> boost::json::value Integer(T value, const FieldPath&) const {
        if constexpr (std::is_signed_v<T>) {
            return boost::json::value(static_cast<int64_t>(value));
        } else {
            return boost::json::value(static_cast<uint64_t>(value));
        }
    }
    template <class T> boost::json::value Real(T value, const FieldPath&) const {
        if constexpr (std::is_same_v<T, float>) {
            return boost::json::value(WidenFloat(value));
        } else {
            return boost::json::value(static_cast<double>(value));
        }
    }
    boost::json::value Text(const std::string& value, const FieldPath&) const {
        return boost::json::value(boost::json::string(value));
    }
    // Enumerations as their numbers.
    template <class T> boost::json::value Enumeration(T value, const FieldPath& path) const {
        return Integer(static_cast<std::underlying_type_t<T>>(value), path);
    }
    template <class T> boost::json::value Record(const T& value, const FieldPath& path) const {
        boost::json::object object;
        Engine::ForEachField(value, [&](std::string_view name, const auto& member) {
            object[name] = Engine::VisitValue(*this, member, path.Member(name));
        });
        return object;
    }
    template <class T> boost::json::value List(const T& value, const FieldPath& path) const {
        boost::json::array array;
        array.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            array.push_back(Engine::VisitValue(*this, value[i], path.Index(i)));
        }
        return array;
    }
    template <class T> boost::json::value Map(const T& value, const FieldPath& path) const {
        boost::json::object object;
        for (const auto& [key, item] : value) {
            object[key] = Engine::VisitValue(*this, item, path.Member(key));
        }
        return object;
    }
    // An empty optional is null.
    template <class T> boost::json::value Optional(const T& value, const FieldPath& path) const {
        return value ? Engine::VisitValue(*this, *value, path) : boost::json::value(nullptr);
    }
    template <class T> boost::json::value Pointer(const T& value, const FieldPath& path) const {
        return value ? Engine::VisitValue(*this, *value, path) : boost::json::value(nullptr);
    }
    template <class T> boost::json::value Other(const T& value, const FieldPath&) const {
        static_assert(IsJsonLeaf<T>,
                      "JsonConvert: describe the type with BOOST_DESCRIBE_STRUCT or add its case");
        if constexpr (std::is_same_v<T, DateTime>) {
            return boost::json::value(boost::json::string(value.ToIsoString()));
        } else {
            return boost::json::value(value);
        }
    }
};

struct Reader {
    template <class T> void Read(const boost::json::value& json, T& out, const FieldPath& path) const {
        Engine::VisitValue(*this, out, path, json);
    }

    void Boolean(bool& out, const FieldPath& path, const boost::json::value& json) const {
        if (!json.is_bool()) {
            Fail(path, "true or false", json);
        }
        out = json.get_bool();
    }

    template <class T> void Integer(T& out, const FieldPath& path, const boost::json::value& json) const {
        using Limits = std::numeric_limits<T>;
        if (json.is_int64()) {
            int64_t v = json.get_int64();
            if (std::cmp_less(v, Limits::min()) || std::cmp_greater(v, Limits::max())) {
                Fail(path, "an integer in range", json);
            }
            out = static_cast<T>(v);
        } else if (json.is_uint64()) {
            uint64_t v = json.get_uint64();
            if (std::cmp_greater(v, Limits::max())) {
                Fail(path, "an integer in range", json);
            }
            out = static_cast<T>(v);
        } else if (json.is_double()) {
            // A whole number written as a real (1.0) is still that integer. The bound above is
            // max() + 1, a power of two and exact: max() of a 64-bit type rounds up to it.
            double v = json.get_double();
            if (v != std::trunc(v) || v < static_cast<double>(Limits::min()) ||
                v >= std::ldexp(1.0, Limits::digits)) {
                Fail(path, "an integer", json);
            }
            out = static_cast<T>(v);
        } else {
            Fail(path, "an integer", json);
        }
    }

    // A number, or the texts the writer gives NaN and the infinities.
    template <class T> void Real(T& out, const FieldPath& path, const boost::json::value& json) const {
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
    }

    // A string that cannot be null reads null as empty.
    void Text(std::string& out, const FieldPath& path, const boost::json::value& json) const {
        if (json.is_null()) {
            out.clear();
        } else if (json.is_string()) {
            out.assign(json.get_string().data(), json.get_string().size());
        } else {
            Fail(path, "a string", json);
        }
    }

    // Its number, or a described enumeration's name.
    template <class T> void Enumeration(T& out, const FieldPath& path, const boost::json::value& json) const {
        if constexpr (Engine::IsNamedEnum<T>) {
            if (json.is_string()) {
                const std::optional<T> named = Engine::EnumFromName<T>(json.get_string());
                if (!named) {
                    Fail(path, "a name of the enumeration", json);
                }
                out = *named;
                return;
            }
        }
        std::underlying_type_t<T> number{};
        Integer(number, path, json);
        out = static_cast<T>(number);
    }

    // Members the text lacks keep their values, members beyond the record's are ignored; a null
    // record keeps what it holds, as a record cannot be null here.
    template <class T> void Record(T& out, const FieldPath& path, const boost::json::value& json) const {
        if (json.is_null()) {
            return;
        }
        if (!json.is_object()) {
            Fail(path, "an object", json);
        }
        const auto& object = json.get_object();
        Engine::ForEachField(out, [&](std::string_view name, auto& member) {
            if (const boost::json::value* item = object.if_contains(name)) {
                Read(*item, member, path.Member(name));
            }
        });
    }

    template <class T> void List(T& out, const FieldPath& path, const boost::json::value& json) const {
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
            typename T::value_type item{};
            Read(array[i], item, path.Index(i));
            out.push_back(std::move(item));
        }
    }

    template <class T> void Map(T& out, const FieldPath& path, const boost::json::value& json) const {
        out.clear();
        if (json.is_null()) {
            return;
        }
        if (!json.is_object()) {
            Fail(path, "an object", json);
        }
        for (const auto& [key, item] : json.get_object()) {
            typename T::mapped_type value{};
            Read(item, value, path.Member(key));
            out.emplace(std::string(key), std::move(value));
        }
    }

    template <class T> void Optional(T& out, const FieldPath& path, const boost::json::value& json) const {
        if (json.is_null()) {
            out.reset();
        } else {
            typename T::value_type item{};
            Read(json, item, path);
            out = std::move(item);
        }
    }

    // Null, or a fresh value read from the text.
    template <class T> void Pointer(T& out, const FieldPath& path, const boost::json::value& json) const {
        if (json.is_null()) {
            out.reset();
        } else {
            auto made = std::make_shared<Engine::FieldElement<T>>();
            Read(json, *made, path);
            out = std::move(made);
        }
    }

    template <class T> void Other(T& out, const FieldPath& path, const boost::json::value& json) const {
        static_assert(IsJsonLeaf<T>,
                      "JsonConvert: describe the type with BOOST_DESCRIBE_STRUCT or add its case");
        if constexpr (std::is_same_v<T, DateTime>) {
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
        } else {
            if (!json.is_array()) {
                Fail(path, "an array", json);
            }
            out = json.get_array();
        }
    }
};

} // namespace JsonDetail

class JsonConvert {
public:
    template <class T> static boost::json::value ToValue(const T& value) {
        return Engine::VisitValue(JsonDetail::Writer{}, value, Engine::FieldPath{});
    }

    // A value read over a default-constructed T.
    template <class T> static T FromValue(const boost::json::value& json) {
        T out{};
        ReadInto(json, out);
        return out;
    }

    // Reads over `out`: what the text lacks keeps out's values.
    template <class T> static void ReadInto(const boost::json::value& json, T& out) {
        JsonDetail::Reader{}.Read(json, out, Engine::FieldPath{});
    }

    // Compact text. Doubles in their shortest round-trip form, with ".0" on whole numbers so
    // they read back as reals; NaN and infinities as the strings "NaN", "Infinity", "-Infinity".
    // Only valid UTF-8 is written: a broken sequence becomes U+FFFD and a warning names its path.
    static std::string Serialize(const boost::json::value& value);
    static void Serialize(const boost::json::value& value, std::string& out);
    // Throws std::invalid_argument with the position and the reason when the text is not JSON.
    static boost::json::value Parse(std::string_view text);

    template <class T> static std::string ToJson(const T& value) { return Serialize(ToValue(value)); }
    template <class T> static T FromJson(std::string_view text) { return FromValue<T>(Parse(text)); }
};

} // namespace Tovik
