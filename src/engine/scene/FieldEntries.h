#pragma once
// A record's fields as a debug menu lists them: name, path, kind, and the value read and written
// as one of a few plain types or as text, through the field walker. Main thread only, like the
// records it edits. An entry refers to its field in place: it is valid while the record lives
// and, for entries inside a list or map or optional, while that keeps its shape (ask for the
// children again after a change).
#include "engine/scene/FieldWalker.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

// Nothing, a boolean, an integer, a real or a text.
using FieldValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

class FieldEntry {
public:
    // "count"; "[2]" for a list's element; the key for a map's.
    const std::string& Name() const { return m_Name; }
    // From the record: "items[2].count".
    const std::string& Path() const { return m_Path; }
    FieldKind Kind() const { return m_Kind; }
    // The kind of what an optional holds; the entry's own kind otherwise.
    FieldKind ValueKind() const { return m_ValueKind; }

    // A boolean, integer, real or text as itself; an enumeration as its member's name (its
    // number when the value has none); an optional as what it holds, or nothing when empty; a
    // reference as its object's name, or nothing; a pointer as what it points at; other kinds as
    // nothing.
    FieldValue Get() const { return m_Get ? m_Get() : FieldValue{}; }
    // False, and the field unchanged, when the value does not fit: another kind, an integer out
    // of the field's range, a real that is not finite (or too large for a float), a name that is
    // no member of the enumeration. An integer fits a real field; an enumeration takes a name or
    // a number. An optional takes nothing (it empties) or a value for what it holds. References,
    // records, lists, maps and other kinds take nothing.
    bool Set(const FieldValue& value) const { return m_Set && m_Set(value); }

    // The value as a text field shows it ("true", "12", "0.5", the text, the enumerator's name;
    // empty for nothing), and one read back from such a text by the field's kind.
    std::string Text() const;
    bool SetText(std::string_view text) const;

    // The members of an enumeration in declaration order, for a drop-down (empty otherwise).
    const std::vector<std::string_view>& Choices() const { return m_Choices; }
    // The fields of a record, the elements of a list or map, what a present optional holds.
    std::vector<FieldEntry> Children() const { return m_Children ? m_Children() : std::vector<FieldEntry>{}; }

    template <FieldSet Set, typename T> static FieldEntry Make(T& value, std::string name, std::string path);

private:
    std::string m_Name;
    std::string m_Path;
    FieldKind m_Kind = FieldKind::Other;
    FieldKind m_ValueKind = FieldKind::Other;
    std::vector<std::string_view> m_Choices;
    std::function<FieldValue()> m_Get;
    std::function<bool(const FieldValue&)> m_Set;
    std::function<std::vector<FieldEntry>()> m_Children;
};

// One entry per field of a described record, in declaration order (the public fields unless
// FieldSet::All is asked for).
template <FieldSet Set = FieldSet::Public, typename Record>
std::vector<FieldEntry> FieldEntries(Record& record);

namespace FieldEntriesDetail {

std::string JoinPath(const std::string& parent, const std::string& name);

template <typename T> bool SetInteger(T& field, const FieldValue& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) {
        if (std::cmp_less(*number, std::numeric_limits<T>::min()) ||
            std::cmp_greater(*number, std::numeric_limits<T>::max())) {
            return false;
        }
        field = static_cast<T>(*number);
        return true;
    }
    return false;
}

template <typename T> bool SetReal(T& field, const FieldValue& value) {
    double wide = 0;
    if (const auto* real = std::get_if<double>(&value)) {
        wide = *real;
    } else if (const auto* number = std::get_if<int64_t>(&value)) {
        wide = static_cast<double>(*number);
    } else {
        return false;
    }
    if (!std::isfinite(wide) || !std::isfinite(static_cast<T>(wide))) {
        return false;
    }
    field = static_cast<T>(wide);
    return true;
}

// Fills an entry for one value, by its kind.
template <FieldSet Set> struct Builder {
    FieldEntry& entry;
    std::function<FieldValue()>& get;
    std::function<bool(const FieldValue&)>& set;
    std::function<std::vector<FieldEntry>()>& children;
    std::vector<std::string_view>& choices;
    FieldKind& valueKind;
    const std::string& path;

    void Boolean(bool& field, const FieldPath&) {
        get = [&field] {
            return FieldValue(field);
        };
        set = [&field](const FieldValue& value) {
            const auto* flag = std::get_if<bool>(&value);
            if (flag) {
                field = *flag;
            }
            return flag != nullptr;
        };
    }
    template <typename T> void Integer(T& field, const FieldPath&) {
        get = [&field] {
            // An unsigned value past the signed range reads as a real.
            if (std::cmp_greater(field, std::numeric_limits<int64_t>::max())) {
                return FieldValue(static_cast<double>(field));
            }
            return FieldValue(static_cast<int64_t>(field));
        };
        set = [&field](const FieldValue& value) {
            return SetInteger(field, value);
        };
    }
    template <typename T> void Real(T& field, const FieldPath&) {
        get = [&field] {
            return FieldValue(static_cast<double>(field));
        };
        set = [&field](const FieldValue& value) {
            return SetReal(field, value);
        };
    }
    void Text(std::string& field, const FieldPath&) {
        get = [&field] {
            return FieldValue(field);
        };
        set = [&field](const FieldValue& value) {
            const auto* text = std::get_if<std::string>(&value);
            if (text) {
                field = *text;
            }
            return text != nullptr;
        };
    }
    template <typename T> void Enumeration(T& field, const FieldPath&) {
        choices = EnumNames<T>();
        get = [&field] {
            const std::string_view name = EnumName(field);
            return name.empty() ? FieldValue(static_cast<int64_t>(field)) : FieldValue(std::string(name));
        };
        set = [&field](const FieldValue& value) {
            if (const auto* name = std::get_if<std::string>(&value)) {
                const std::optional<T> named = EnumFromName<T>(*name);
                if (named) {
                    field = *named;
                }
                return named.has_value();
            }
            std::underlying_type_t<T> number{};
            if (!SetInteger(number, value)) {
                return false;
            }
            field = static_cast<T>(number);
            return true;
        };
    }
    template <typename T> void Record(T& field, const FieldPath&) {
        children = [&field, path = path] {
            std::vector<FieldEntry> entries;
            ForEachField<Set>(field, [&](std::string_view name, auto& member) {
                entries.push_back(
                    FieldEntry::Make<Set>(member, std::string(name), JoinPath(path, std::string(name))));
            });
            return entries;
        };
    }
    template <typename T> void List(T& field, const FieldPath&) {
        children = [&field, path = path] {
            std::vector<FieldEntry> entries;
            for (size_t i = 0; i < field.size(); ++i) {
                std::string name = "[" + std::to_string(i) + "]";
                entries.push_back(FieldEntry::Make<Set>(field[i], name, path + name));
            }
            return entries;
        };
    }
    template <typename T> void Map(T& field, const FieldPath&) {
        children = [&field, path = path] {
            std::vector<FieldEntry> entries;
            for (auto& [key, item] : field) {
                entries.push_back(FieldEntry::Make<Set>(item, key, JoinPath(path, key)));
            }
            return entries;
        };
    }
    template <typename T> void Optional(T& field, const FieldPath&) {
        using Element = FieldElement<T>;
        valueKind = FieldKindOf<Element>;
        if constexpr (FieldKindOf<Element> == FieldKind::Enumeration) {
            choices = EnumNames<Element>();
        }
        get = [&field, name = entry.Name(), path = path] {
            return field ? FieldEntry::Make<Set>(*field, name, path).Get() : FieldValue{};
        };
        set = [&field, name = entry.Name(), path = path](const FieldValue& value) {
            if (std::holds_alternative<std::monostate>(value)) {
                field.reset();
                return true;
            }
            Element item = field ? *field : Element{};
            if (!FieldEntry::Make<Set>(item, name, path).Set(value)) {
                return false;
            }
            field = std::move(item);
            return true;
        };
        children = [&field, name = entry.Name(), path = path] {
            return field ? FieldEntry::Make<Set>(*field, name, path).Children() : std::vector<FieldEntry>{};
        };
    }
    // What the pointer holds, when it holds something; it is neither made nor emptied here.
    template <typename T> void Pointer(T& field, const FieldPath&) {
        using Element = FieldElement<T>;
        valueKind = FieldKindOf<Element>;
        if constexpr (FieldKindOf<Element> == FieldKind::Enumeration) {
            choices = EnumNames<Element>();
        }
        get = [&field, name = entry.Name(), path = path] {
            return field ? FieldEntry::Make<Set>(*field, name, path).Get() : FieldValue{};
        };
        set = [&field, name = entry.Name(), path = path](const FieldValue& value) {
            return field && FieldEntry::Make<Set>(*field, name, path).Set(value);
        };
        children = [&field, name = entry.Name(), path = path] {
            return field ? FieldEntry::Make<Set>(*field, name, path).Children() : std::vector<FieldEntry>{};
        };
    }
    template <typename T> void Reference(T& field, const FieldPath&) {
        get = [&field] {
            auto* target = field.Get();
            if constexpr (std::is_base_of_v<Object, FieldElement<T>>) {
                return target ? FieldValue(target->GetName()) : FieldValue{};
            } else {
                const Object* object = dynamic_cast<const Object*>(target);
                return object ? FieldValue(object->GetName()) : FieldValue{};
            }
        };
    }
    template <typename T> void Other(T&, const FieldPath&) {}
};

} // namespace FieldEntriesDetail

template <FieldSet Set, typename T>
FieldEntry FieldEntry::Make(T& value, std::string name, std::string path) {
    FieldEntry entry;
    entry.m_Name = std::move(name);
    entry.m_Path = std::move(path);
    entry.m_Kind = FieldKindOf<T>;
    entry.m_ValueKind = entry.m_Kind;
    FieldEntriesDetail::Builder<Set> builder{
        entry, entry.m_Get, entry.m_Set, entry.m_Children, entry.m_Choices, entry.m_ValueKind, entry.m_Path};
    VisitValue(builder, value, FieldPath{});
    return entry;
}

template <FieldSet Set, typename Record> std::vector<FieldEntry> FieldEntries(Record& record) {
    static_assert(FieldKindOf<Record> == FieldKind::Record, "FieldEntries: describe the record's type");
    return FieldEntry::Make<Set>(record, std::string(), std::string()).Children();
}

} // namespace Engine
