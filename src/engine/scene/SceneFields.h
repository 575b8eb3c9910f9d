#pragma once
// Reading scene-file values into component fields described with Boost.Describe, as a visitor of
// the field walker: every described member (any access), an unknown member is an error, and
// object references are resolved after the whole scene exists. Main thread only.
#include "engine/scene/FieldWalker.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/JsonKind.h"
#include "engine/core/Object.h"
#include "engine/core/Vector.h"

#include <boost/json.hpp>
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

namespace SceneFieldsDetail {

// The context's field path (where the walk started) followed by the walk's own path.
std::string JoinFieldPath(const std::string& base, const FieldPath& path);

class Reader {
public:
    explicit Reader(FieldContext& ctx) : m_Ctx(ctx), m_Base(ctx.fieldPath) {}
    ~Reader() { m_Ctx.fieldPath = m_Base; }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    template <typename T> void Read(T& out, const boost::json::value& v, const FieldPath& path) {
        if constexpr (requires { out.ReadSceneValue(v, m_Ctx); }) {
            // A type that reads itself (an event list with its bound methods), at this path.
            m_Ctx.fieldPath = JoinFieldPath(m_Base, path);
            out.ReadSceneValue(v, m_Ctx);
            m_Ctx.fieldPath = m_Base;
        } else {
            VisitValue(*this, out, path, v);
        }
    }

    template <typename T> void Record(T& out, const FieldPath& path, const boost::json::value& v) {
        if (!v.is_object()) {
            Fail(path, "expected an object, got " + std::string(JsonKindName(v)));
        }
        for (const auto& member : v.as_object()) {
            // Named references, not structured bindings: Clang 14 cannot capture those in a lambda.
            const boost::json::string_view key = member.key();
            const boost::json::value& value = member.value();
            const FieldPath memberPath = path.Member(key);
            const bool known =
                VisitField<FieldSet::All>(out, key, [&](auto& field) { Read(field, value, memberPath); });
            if (!known) {
                Fail(memberPath, "unknown field");
            }
        }
    }

    void Boolean(bool& out, const FieldPath& path, const boost::json::value& v) {
        if (!v.is_bool()) {
            Fail(path, "expected a boolean, got " + std::string(JsonKindName(v)));
        }
        out = v.as_bool();
    }

    template <typename T> void Enumeration(T& out, const FieldPath& path, const boost::json::value& v) {
        if (v.is_int64()) {
            out = static_cast<T>(v.as_int64());
            return;
        }
        if constexpr (IsNamedEnum<T>) {
            if (v.is_string()) {
                const std::optional<T> named = EnumFromName<T>(v.as_string());
                if (!named) {
                    Fail(path, "unknown enumerator '" + std::string(v.as_string()) + "'");
                }
                out = *named;
                return;
            }
        }
        Fail(path, "expected an enumeration value, got " + std::string(JsonKindName(v)));
    }

    template <typename T> void Integer(T& out, const FieldPath& path, const boost::json::value& v) {
        if (v.is_int64()) {
            out = static_cast<T>(v.as_int64());
        } else if (v.is_uint64()) {
            out = static_cast<T>(v.as_uint64());
        } else {
            Fail(path, "expected an integer, got " + std::string(JsonKindName(v)));
        }
    }

    template <typename T> void Real(T& out, const FieldPath& path, const boost::json::value& v) {
        if (!v.is_number()) {
            Fail(path, "expected a number, got " + std::string(JsonKindName(v)));
        }
        out = Finite<T>(v, path);
    }

    void Text(std::string& out, const FieldPath& path, const boost::json::value& v) {
        if (!v.is_string()) {
            Fail(path, "expected a string, got " + std::string(JsonKindName(v)));
        }
        out = std::string(v.as_string());
    }

    template <typename T> void List(T& out, const FieldPath& path, const boost::json::value& v) {
        if (!v.is_array()) {
            Fail(path, "expected an array, got " + std::string(JsonKindName(v)));
        }
        const auto& array = v.as_array();
        out.clear();
        out.resize(array.size());
        for (size_t i = 0; i < out.size(); ++i) {
            Read(out[i], array[i], path.Index(i));
        }
    }

    template <typename T> void Optional(T& out, const FieldPath& path, const boost::json::value& v) {
        if (v.is_null()) {
            out.reset();
        } else {
            out.emplace();
            Read(*out, v, path);
        }
    }

    // A nested record held by pointer: null, or a fresh record read from the value.
    template <typename T> void Pointer(T& out, const FieldPath& path, const boost::json::value& v) {
        if (v.is_null()) {
            out.reset();
        } else {
            auto made = std::make_shared<FieldElement<T>>();
            Read(*made, v, path);
            out = std::move(made);
        }
    }

    template <typename T> void Reference(T& out, const FieldPath& path, const boost::json::value& v) {
        using Target = FieldElement<T>;
        if (v.is_null()) {
            out = {};
            return;
        }
        if (!v.is_string()) {
            Fail(path, "expected an object path, got " + std::string(JsonKindName(v)));
        }
        std::string target(v.as_string());
        std::string field = JoinFieldPath(m_Base, path);
        T* slot = &out;
        FieldContext* context = &m_Ctx;
        m_Ctx.Defer([slot, target, field, context] {
            GameObject* go = context->Resolve(target);
            context->fieldPath = field;
            if (!go) {
                context->Fail("reference to missing object '" + target + "'");
            }
            if constexpr (std::is_same_v<Target, GameObject>) {
                *slot = Ref<GameObject>(go);
            } else {
                for (const auto& c : go->Components()) {
                    if (auto* t = dynamic_cast<Target*>(c.get())) {
                        *slot = Ref<Target>(t, c.get());
                        return;
                    }
                }
                context->Fail("object '" + target + "' has no component of the field's type");
            }
        });
    }

    // Vectors and colours: arrays of numbers, a colour's alpha optional.
    template <typename T> void Other(T& out, const FieldPath& path, const boost::json::value& v) {
        static_assert(std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Color>,
                      "no scene-file reader for this field type");
        constexpr size_t n = std::is_same_v<T, Vector2> ? 2 : std::is_same_v<T, Vector3> ? 3 : 4;
        if (!v.is_array() || v.as_array().size() < (std::is_same_v<T, Color> ? 3 : 2) ||
            v.as_array().size() > n) {
            Fail(path, "expected an array of " + std::to_string(n) + " numbers, got " +
                           std::string(JsonKindName(v)));
        }
        float parts[4] = {0, 0, 0, 1};
        const auto& arr = v.as_array();
        for (size_t i = 0; i < arr.size(); ++i) {
            if (!arr[i].is_number()) {
                Fail(path, "expected numbers in the array");
            }
            parts[i] = Finite<float>(arr[i], path);
        }
        if constexpr (std::is_same_v<T, Vector2>) {
            out = Vector2(parts[0], parts[1]);
        } else if constexpr (std::is_same_v<T, Vector3>) {
            out = Vector3(parts[0], parts[1], parts[2]);
        } else {
            out = Color{parts[0], parts[1], parts[2], parts[3]};
        }
    }

private:
    [[noreturn]] void Fail(const FieldPath& path, const std::string& reason) {
        m_Ctx.fieldPath = JoinFieldPath(m_Base, path);
        m_Ctx.Fail(reason);
        throw SceneLoadError(reason); // for a context whose Fail forgot to throw
    }

    // The reader takes 1e999 as infinity, and a float cannot hold 1e39: both are refused.
    template <typename T> T Finite(const boost::json::value& v, const FieldPath& path) {
        const double wide = v.to_number<double>();
        const T value = static_cast<T>(wide);
        if (!std::isfinite(wide) || !std::isfinite(value)) {
            Fail(path, "expected a finite number, got a number out of range");
        }
        return value;
    }

    FieldContext& m_Ctx;
    std::string m_Base;
};

} // namespace SceneFieldsDetail

// Reads one value at the context's field path.
template <typename T> void ReadField(T& out, const boost::json::value& v, FieldContext& ctx) {
    SceneFieldsDetail::Reader reader(ctx);
    reader.Read(out, v, FieldPath{});
}

// Reads the members of a JSON object into a described record or component.
template <typename T> void ReadDescribed(T& out, const boost::json::value& v, FieldContext& ctx) {
    SceneFieldsDetail::Reader reader(ctx);
    reader.Record(out, FieldPath{}, v);
}

} // namespace Engine
