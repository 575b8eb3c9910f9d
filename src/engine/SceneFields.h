/*
 * Fills C++ fields from parsed scene JSON, choosing a reader for each field type at compile time.
 * ReadDescribed matches an object's keys to the described members and calls ReadField, which calls
 * back into ReadDescribed for nested records, so the two walk the value together. FieldContext
 * travels along, carrying the path for error messages and collecting references. Those are
 * resolved in a second phase, so both the fields and the context must stay alive and in place
 * until the deferred work has run.
 */
#pragma once
// Reading scene-file values into component fields described with Boost.Describe.
// Object references are resolved after the whole scene exists.
#include "engine/GameObject.h"
#include "engine/JsonKind.h"
#include "engine/Object.h"
#include "engine/Vector.h"

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine {

class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a value is being read; a field error is thrown with this text.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Throws SceneLoadError naming the file, the object path and the field.
    [[noreturn]] virtual void Fail(const std::string& reason) const = 0;
    // Runs once every object of the scene exists.
    virtual void Defer(std::function<void()> resolve) = 0;
    // A path from the scene root, e.g. "Canvas/Screens/Win"; null when absent.
    virtual GameObject* Resolve(std::string_view path) const = 0;
    // Nested field names for messages: "items[2].name".
    std::string fieldPath;
};

// These traits steer the if constexpr chain in ReadField; IsRef also hands over the referenced
// type as Target.
template <typename T> struct IsRef : std::false_type {};
template <typename T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <typename T> struct IsVector : std::false_type {};
template <typename T, typename A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsSharedPtr : std::false_type {};
template <typename T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// Declared ahead because ReadDescribed and ReadField call each other.
template <typename T> void ReadField(T& out, const boost::json::value& v, FieldContext& ctx);

// The reader takes 1e999 as infinity, and a float cannot hold 1e39: both are refused.
template <typename T> T FiniteNumber(const boost::json::value& v, FieldContext& ctx) {
    const double wide = v.to_number<double>();
    const T value = static_cast<T>(wide);
    if (!std::isfinite(wide) || !std::isfinite(value)) {
        ctx.Fail("expected a finite number, got a number out of range");
    }
    return value;
}

// Private and inherited members are matched too, as long as they are described. The loop follows
// the keys in the file, so a member the file leaves out keeps the value it already had.
template <typename T> void ReadDescribed(T& out, const boost::json::value& v, FieldContext& ctx) {
    if (!v.is_object()) {
        ctx.Fail("expected an object, got " + std::string(JsonKindName(v)));
    }
    const auto& obj = v.as_object();
    using Members = boost::describe::describe_members<T, boost::describe::mod_any_access |
                                                             boost::describe::mod_inherited>;
    for (const auto& member : obj) {
        // Named references, not structured bindings: Clang 14 cannot capture those in a lambda.
        const boost::json::string_view key = member.key();
        const boost::json::value& value = member.value();
        bool known = false;
        boost::mp11::mp_for_each<Members>([&](auto D) {
            // mp_for_each cannot be left early, so the known flag makes the remaining members do
            // nothing after a match.
            if (!known && key == D.name) {
                known = true;
                std::string saved = ctx.fieldPath;
                // Extends the path for nested errors: inside "items[2]", the member "name" is
                // reported as "items[2].name". The old path is put back afterwards for the next
                // key.
                ctx.fieldPath = saved.empty() ? std::string(D.name) : saved + "." + D.name;
                ReadField(out.*D.pointer, value, ctx);
                ctx.fieldPath = saved;
            }
        });
        // An unmatched key is an error, so a misspelt field name is reported and not silently
        // dropped.
        if (!known) {
            std::string saved = ctx.fieldPath;
            ctx.fieldPath = saved.empty() ? std::string(key) : saved + "." + std::string(key);
            ctx.Fail("unknown field");
        }
    }
}

// The order of the branches matters. bool comes before the integers because it counts as an
// integral type as well, and a type with its own ReadSceneValue uses that even when its members
// are described.
template <typename T> void ReadField(T& out, const boost::json::value& v, FieldContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_bool()) {
            ctx.Fail("expected a boolean, got " + std::string(JsonKindName(v)));
        }
        out = v.as_bool();
    } else if constexpr (std::is_enum_v<T>) {
        if (v.is_int64()) {
            out = static_cast<T>(v.as_int64());
            return;
        }
        // Names are accepted just for enums described with Boost.Describe; others take an integer.
        if constexpr (boost::describe::has_describe_enumerators<T>::value) {
            if (v.is_string()) {
                bool found = false;
                boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto D) {
                    if (!found && v.as_string() == D.name) {
                        out = D.value;
                        found = true;
                    }
                });
                if (!found) {
                    ctx.Fail("unknown enumerator '" + std::string(v.as_string()) + "'");
                }
                return;
            }
        }
        ctx.Fail("expected an enumeration value, got " + std::string(JsonKindName(v)));
    } else if constexpr (std::is_integral_v<T>) {
        // The parser stores a whole number as int64 when it fits and as uint64 when it is larger,
        // so both are handled. A value written as 3.0 is a double and is refused.
        if (v.is_int64()) {
            out = static_cast<T>(v.as_int64());
        } else if (v.is_uint64()) {
            out = static_cast<T>(v.as_uint64());
        } else {
            ctx.Fail("expected an integer, got " + std::string(JsonKindName(v)));
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        // Integers count as numbers here, so a float field may be written as 5.
        if (!v.is_number()) {
            ctx.Fail("expected a number, got " + std::string(JsonKindName(v)));
        }
        out = FiniteNumber<T>(v, ctx);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) {
            ctx.Fail("expected a string, got " + std::string(JsonKindName(v)));
        }
        out = std::string(v.as_string());
    } else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                         std::is_same_v<T, Color>) {
        constexpr size_t n = std::is_same_v<T, Vector2> ? 2 : std::is_same_v<T, Vector3> ? 3 : 4;
        // Accepted lengths are exactly 2 for Vector2, 2 or 3 for Vector3, and 3 or 4 for Color.
        if (!v.is_array() || v.as_array().size() < (std::is_same_v<T, Color> ? 3 : 2) ||
            v.as_array().size() > n) {
            ctx.Fail("expected an array of " + std::to_string(n) + " numbers, got " +
                     std::string(JsonKindName(v)));
        }
        // Defaults for the parts left out: a Vector3 from [1, 2] becomes (1, 2, 0), and a Color
        // from [1, 0, 0] gets alpha 1.
        float parts[4] = {0, 0, 0, 1};
        const auto& arr = v.as_array();
        for (size_t i = 0; i < arr.size(); ++i) {
            if (!arr[i].is_number()) {
                ctx.Fail("expected numbers in the array");
            }
            parts[i] = FiniteNumber<float>(arr[i], ctx);
        }
        if constexpr (std::is_same_v<T, Vector2>) {
            out = Vector2(parts[0], parts[1]);
        } else if constexpr (std::is_same_v<T, Vector3>) {
            out = Vector3(parts[0], parts[1], parts[2]);
        } else {
            out = Color{parts[0], parts[1], parts[2], parts[3]};
        }
    } else if constexpr (IsRef<T>::value) {
        using Target = typename IsRef<T>::Target;
        // An explicit null clears the reference at once; nothing is deferred.
        if (v.is_null()) {
            out = {};
            return;
        }
        if (!v.is_string()) {
            ctx.Fail("expected an object path, got " + std::string(JsonKindName(v)));
        }
        std::string path(v.as_string());
        // Copied now, because ctx.fieldPath will have moved on to other fields by the time the
        // reference is resolved.
        std::string field = ctx.fieldPath;
        // A plain address is kept, so the field must not move before the deferred call runs.
        T* target = &out;
        FieldContext* context = &ctx;
        ctx.Defer([target, path, field, context] {
            GameObject* go = context->Resolve(path);
            context->fieldPath = field;
            if (!go) {
                context->Fail("reference to missing object '" + path + "'");
            }
            if constexpr (std::is_same_v<Target, GameObject>) {
                *target = Ref<GameObject>(go);
            } else {
                // The first component in list order that casts to Target wins, so a field of a
                // base type accepts a derived component.
                for (const auto& c : go->Components()) {
                    if (auto* t = dynamic_cast<Target*>(c.get())) {
                        *target = Ref<Target>(t, c.get());
                        return;
                    }
                }
                context->Fail("object '" + path + "' has no component of the field's type");
            }
        });
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) {
            ctx.Fail("expected an array, got " + std::string(JsonKindName(v)));
        }
        out.clear();
        // Sized in full before an element is read: growing later would move the elements and break
        // the addresses held by deferred references.
        out.resize(v.as_array().size());
        std::string saved = ctx.fieldPath;
        for (size_t i = 0; i < out.size(); ++i) {
            ctx.fieldPath = saved + "[" + std::to_string(i) + "]";
            ReadField(out[i], v.as_array()[i], ctx);
        }
        ctx.fieldPath = saved;
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) {
            out.reset();
        } else {
            // Starts from a default value, so fields missing in the file do not keep what an
            // earlier value held.
            out.emplace();
            ReadField(*out, v, ctx);
        }
    } else if constexpr (IsSharedPtr<T>::value) {
        // A nested record held by pointer: null, or a fresh record read from the value.
        if (v.is_null()) {
            out.reset();
        } else {
            // Read into a new record and assigned last: other holders of the old pointer see no
            // change, and a failed read leaves the field as it was.
            auto made = std::make_shared<typename T::element_type>();
            ReadField(*made, v, ctx);
            out = std::move(made);
        }
    } else if constexpr (requires { out.ReadSceneValue(v, ctx); }) {
        // A type that reads itself (an event list with its bound methods, an asset reference).
        out.ReadSceneValue(v, ctx);
    } else if constexpr (boost::describe::has_describe_members<T>::value) {
        ReadDescribed(out, v, ctx);
    } else {
        // The condition depends on T, so it fires when ReadField is instantiated for an
        // unsupported type, not when the template is parsed.
        static_assert(sizeof(T) == 0, "no scene-file reader for this field type");
    }
}

} // namespace Engine
