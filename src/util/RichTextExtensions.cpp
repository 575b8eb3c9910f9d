/*
 * Wraps text in rich-text tags by editing a FormattedStringBuilder. For size, bold, italic and
 * colour, the lvalue overload does the work through Tag, the rvalue overload calls that one and
 * moves the result out, and the string overload builds a temporary and takes the rvalue path. The
 * named colours are stamped out by a macro and end in Color, so a change to Tag reaches every
 * operation here.
 */
#include "util/RichTextExtensions.h"

namespace Tovik::StringFormatter {
namespace {

// The closing tag is taken by value so that it can be moved into the builder. The opening one may
// view a temporary string, as in Size, which lives only until the calling expression ends.
FormattedStringBuilder& Tag(FormattedStringBuilder& builder, std::string_view opening, std::string closing) {
    builder.Append(opening);
    builder.PushToEnd(std::move(closing));
    return builder;
}

} // namespace

FormattedStringBuilder& Size(FormattedStringBuilder& builder, int size) {
    return Tag(builder, "<size=" + std::to_string(size) + ">", "</size>");
}
FormattedStringBuilder Size(FormattedStringBuilder&& builder, int size) {
    // A named rvalue reference is an lvalue, so this picks the reference overload instead of
    // calling itself. The move then builds the returned value, so the caller holds no reference to
    // a dying temporary.
    return std::move(Size(builder, size));
}
FormattedStringBuilder Size(const std::string& text, int size) {
    return Size(FormattedStringBuilder(text), size);
}

FormattedStringBuilder& Bold(FormattedStringBuilder& builder) {
    return Tag(builder, "<b>", "</b>");
}
FormattedStringBuilder Bold(FormattedStringBuilder&& builder) {
    return std::move(Bold(builder));
}
FormattedStringBuilder Bold(const std::string& text) {
    return Bold(FormattedStringBuilder(text));
}

FormattedStringBuilder& Italic(FormattedStringBuilder& builder) {
    return Tag(builder, "<i>", "</i>");
}
FormattedStringBuilder Italic(FormattedStringBuilder&& builder) {
    return std::move(Italic(builder));
}
FormattedStringBuilder Italic(const std::string& text) {
    return Italic(FormattedStringBuilder(text));
}

FormattedStringBuilder& Color(FormattedStringBuilder& builder, const std::string& color) {
    // The colour text is pasted in unchecked: "red" gives <color=red>.
    return Tag(builder, "<color=" + color + ">", "</color>");
}
FormattedStringBuilder Color(FormattedStringBuilder&& builder, const std::string& color) {
    return std::move(Color(builder, color));
}
FormattedStringBuilder Color(const std::string& text, const std::string& color) {
    return Color(FormattedStringBuilder(text), color);
}

#define TOVIK_RICH_TEXT_DEFINE_COLOR(Name, word)                                                             \
    FormattedStringBuilder& Name(FormattedStringBuilder& builder) {                                          \
        return Color(builder, word);                                                                         \
    }                                                                                                        \
    FormattedStringBuilder Name(FormattedStringBuilder&& builder) {                                          \
        return Color(std::move(builder), word);                                                              \
    }                                                                                                        \
    FormattedStringBuilder Name(const std::string& text) {                                                   \
        return Color(text, word);                                                                            \
    }
TOVIK_RICH_TEXT_COLORS(TOVIK_RICH_TEXT_DEFINE_COLOR)
#undef TOVIK_RICH_TEXT_DEFINE_COLOR

} // namespace Tovik::StringFormatter
