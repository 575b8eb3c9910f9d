/*
 * Turns an entry's value into text and back for editing. Both ways go through Get and Set, so the
 * range and name checks of the header's setters hold for typed text too; the parsing here only
 * picks which plain type to hand over.
 */
#include "engine/scene/FieldEntries.h"

namespace Engine {
namespace FieldEntriesDetail {

// The root's path is empty, so its fields read "items" and not ".items".
std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "." + name;
}

} // namespace FieldEntriesDetail

namespace {

// True only when the whole text is a number: "12px" stops at the p and fails, though out may
// already hold 12.
template <typename N> bool ParseWhole(std::string_view text, N& out) {
    const char* end = text.data() + text.size();
    auto [last, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && last == end;
}

} // namespace

std::string FieldEntry::Text() const {
    const FieldValue value = Get();
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "true" : "false";
    }
    if (const auto* number = std::get_if<int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // The shortest form of a double fits in 32 characters. A float is widened first, so 0.1f
        // shows as 0.10000000149011612.
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, end);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return {};
}

bool FieldEntry::SetText(std::string_view text) const {
    // Comes before the switch, which sees only the held kind; an optional string therefore empties
    // here rather than holding "".
    if (m_Kind == FieldKind::Optional && text.empty()) {
        return Set(std::monostate{});
    }
    switch (m_ValueKind) {
    case FieldKind::Boolean:
        if (text == "true" || text == "false") {
            return Set(text == "true");
        }
        return false;
    case FieldKind::Integer: {
        int64_t number = 0;
        return ParseWhole(text, number) && Set(number);
    }
    case FieldKind::Real: {
        double real = 0;
        return ParseWhole(text, real) && Set(real);
    }
    case FieldKind::Text:
        return Set(std::string(text));
    case FieldKind::Enumeration: {
        int64_t number = 0;
        return ParseWhole(text, number) ? Set(number) : Set(std::string(text));
    }
    default:
        return false;
    }
}

} // namespace Engine
