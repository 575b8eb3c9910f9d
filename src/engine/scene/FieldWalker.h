#pragma once
// One walk over the fields that Boost.Describe declares: the kind of a field's type, a record's
// fields with their names, enumerators by name, and the path of a nested field for messages.
// The scene loader, the JSON converter, the sheet importer and the debug menu's field entries
// are visitors of it (VisitValue). Compile-time walks over types; callable from any thread.
#include "engine/core/Object.h"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

enum class FieldKind {
    Boolean,
    Integer,     // any integral type but bool
    Real,        // float, double
    Text,        // std::string
    Enumeration, // by number; by name too when described with BOOST_DESCRIBE_ENUM
    Record,      // described with BOOST_DESCRIBE_STRUCT / BOOST_DESCRIBE_CLASS
    List,        // std::vector
    Map,         // std::map with std::string keys
    Optional,    // std::optional
    Pointer,     // std::shared_ptr: null, or one value of its own (a nested record)
    Reference,   // Ref<T> to a scene object or component
    Other,       // anything else: each visitor takes the few it knows (vectors, dates, ...)
};

// "a boolean", "an integer", ... for messages.
std::string_view FieldKindName(FieldKind kind);

template <typename T> struct FieldTraits {
    using Type = std::remove_cv_t<T>;
    static constexpr FieldKind kind = std::is_same_v<Type, bool>          ? FieldKind::Boolean
                                      : std::is_enum_v<Type>              ? FieldKind::Enumeration
                                      : std::is_integral_v<Type>          ? FieldKind::Integer
                                      : std::is_floating_point_v<Type>    ? FieldKind::Real
                                      : std::is_same_v<Type, std::string> ? FieldKind::Text
                                      : boost::describe::has_describe_members<Type>::value ? FieldKind::Record
                                                                                           : FieldKind::Other;
};
template <typename T, typename A> struct FieldTraits<std::vector<T, A>> {
    static constexpr FieldKind kind = FieldKind::List;
    using Element = T;
};
template <typename T, typename C, typename A> struct FieldTraits<std::map<std::string, T, C, A>> {
    static constexpr FieldKind kind = FieldKind::Map;
    using Element = T;
};
template <typename T> struct FieldTraits<std::optional<T>> {
    static constexpr FieldKind kind = FieldKind::Optional;
    using Element = T;
};
template <typename T> struct FieldTraits<std::shared_ptr<T>> {
    static constexpr FieldKind kind = FieldKind::Pointer;
    using Element = T;
};
template <typename T> struct FieldTraits<Ref<T>> {
    static constexpr FieldKind kind = FieldKind::Reference;
    using Element = T;
};
template <typename T> struct FieldTraits<const T> : FieldTraits<T> {};

template <typename T> inline constexpr FieldKind FieldKindOf = FieldTraits<T>::kind;
// The element type of a list, map or optional, the target of a reference.
template <typename T> using FieldElement = typename FieldTraits<std::remove_cv_t<T>>::Element;

// Which described members a walk sees: the public ones (records stored as JSON, sheet rows, the
// debug menu), or every one (scene fields of components, which may be protected or private).
enum class FieldSet { Public, All };

template <FieldSet Set, typename T>
using DescribedFields =
    boost::describe::describe_members<std::remove_cv_t<T>,
                                      (Set == FieldSet::Public ? boost::describe::mod_public
                                                               : boost::describe::mod_any_access) |
                                          boost::describe::mod_inherited>;

// One described field of Record, known at compile time (a member of a descriptor list).
template <typename Record, typename D> struct Field {
    using Type = std::remove_cvref_t<decltype(std::declval<Record&>().*D::pointer)>;
    static constexpr std::string_view name = D::name;
    static constexpr FieldKind kind = FieldKindOf<Type>;
    static Type& Of(Record& record) { return record.*D::pointer; }
    static const Type& Of(const Record& record) { return record.*D::pointer; }
};

// Calls f(Field<Record, D>{}) for each field of Record in declaration order, bases' first.
template <typename Record, FieldSet Set = FieldSet::Public, typename F> void ForEachFieldOf(F&& f) {
    boost::mp11::mp_for_each<DescribedFields<Set, Record>>(
        [&](auto d) { f(Field<std::remove_cv_t<Record>, decltype(d)>{}); });
}

// Calls f(name, value) for each field of the record (value const when the record is).
template <FieldSet Set = FieldSet::Public, typename Record, typename F>
void ForEachField(Record& record, F&& f) {
    ForEachFieldOf<Record, Set>([&](auto field) { f(field.name, field.Of(record)); });
}

// Calls f(name, value) for each public static data member of Record (settings a class keeps
// for all its instances), in declaration order.
template <typename Record, typename F> void ForEachStaticField(F&& f) {
    using namespace boost::describe;
    boost::mp11::mp_for_each<describe_members<Record, mod_public | mod_inherited | mod_static>>(
        [&](auto d) { f(std::string_view(d.name), *d.pointer); });
}

// Calls f(value) for the first field named `name`; false when the record has none.
template <FieldSet Set = FieldSet::Public, typename Record, typename F>
bool VisitField(Record& record, std::string_view name, F&& f) {
    bool found = false;
    ForEachFieldOf<Record, Set>([&](auto field) {
        if (!found && field.name == name) {
            found = true;
            f(field.Of(record));
        }
    });
    return found;
}

template <typename E> inline constexpr bool IsNamedEnum = boost::describe::has_describe_enumerators<E>::value;

// The enumerator whose name `equal`s the text (exactly, by default); nothing when none does or
// the enumeration has no described names.
template <typename E, typename Equal = std::equal_to<>>
std::optional<E> EnumFromName(std::string_view text, Equal equal = {}) {
    std::optional<E> found;
    if constexpr (IsNamedEnum<E>) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto e) {
            if (!found && equal(std::string_view(e.name), text)) {
                found = e.value;
            }
        });
    }
    return found;
}

// The name of a value's enumerator; empty when it has none.
template <typename E> std::string_view EnumName(E value) {
    std::string_view name;
    if constexpr (IsNamedEnum<E>) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto e) {
            if (name.empty() && e.value == value) {
                name = e.name;
            }
        });
    }
    return name;
}

// The enumerators' names in declaration order (empty without described names).
template <typename E> std::vector<std::string_view> EnumNames() {
    std::vector<std::string_view> names;
    if constexpr (IsNamedEnum<E>) {
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>(
            [&](auto e) { names.emplace_back(e.name); });
    }
    return names;
}

// Where a value sits under the root of a walk: "items[2].name". A path refers to its parent and
// to the names it was given, so it lives no longer than they do; the text is built only when asked.
class FieldPath {
public:
    FieldPath() = default;
    FieldPath Member(std::string_view name) const { return FieldPath(this, name, 0, false); }
    FieldPath Index(size_t index) const { return FieldPath(this, {}, index, true); }

    bool IsRoot() const { return m_Parent == nullptr; }
    // Empty at the root.
    std::string Text() const;

private:
    FieldPath(const FieldPath* parent, std::string_view name, size_t index, bool isIndex)
        : m_Parent(parent), m_Name(name), m_Index(index), m_IsIndex(isIndex) {}

    const FieldPath* m_Parent = nullptr;
    std::string_view m_Name;
    size_t m_Index = 0;
    bool m_IsIndex = false;
};

// Calls the visitor's hook for the kind of T, with the value, its path and any further
// arguments (the text being read, ...): visitor.Boolean(value, path, args...), and likewise
// Integer, Real, Text, Enumeration, Record, List, Map, Optional, Pointer, Reference and Other. A visitor
// leaves out the hooks of kinds it never meets; its Record, List, Map and Optional hooks walk
// on with VisitValue on the parts, ForEachField and FieldPath::Member / Index.
template <typename Visitor, typename T, typename... Args>
decltype(auto) VisitValue(Visitor&& visitor, T& value, const FieldPath& path, Args&&... args) {
    constexpr FieldKind kind = FieldKindOf<T>;
    if constexpr (kind == FieldKind::Boolean) {
        return visitor.Boolean(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Integer) {
        return visitor.Integer(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Real) {
        return visitor.Real(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Text) {
        return visitor.Text(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Enumeration) {
        return visitor.Enumeration(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Record) {
        return visitor.Record(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::List) {
        return visitor.List(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Map) {
        return visitor.Map(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Optional) {
        return visitor.Optional(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Pointer) {
        return visitor.Pointer(value, path, std::forward<Args>(args)...);
    } else if constexpr (kind == FieldKind::Reference) {
        return visitor.Reference(value, path, std::forward<Args>(args)...);
    } else {
        return visitor.Other(value, path, std::forward<Args>(args)...);
    }
}

} // namespace Engine
