/*
 * Declares the tagging operations through one macro, which gives each of them three overloads. In
 * a nested call the innermost operation turns the string into a builder value, and each outer one
 * then binds to that temporary through its rvalue overload. The colour list is expanded here to
 * declare the functions and stays defined so that the source file can expand it again to define
 * them; the declaring macros are undefined at the end.
 */
#pragma once
// Tagging operations, each on a plain string (wrapped in a new builder) and on a builder (changed and
// returned). Temporaries chain: Size(Red(Bold("abc")), 40).
#include "util/FormattedStringBuilder.h"

#include <string>

namespace Tovik::StringFormatter {

// __VA_OPT__ writes the comma only when there are extra parameters: Bold gets
// (FormattedStringBuilder& builder), Size gets the same followed by a comma and int size. The
// lvalue overload returns the caller's own builder, while the rvalue one returns by value, because
// a reference to a temporary would dangle after the full expression. The last semicolon is inside
// the macro, so its uses carry none.
#define TOVIK_RICH_TEXT_OP(Name, ...)                                                                        \
    FormattedStringBuilder& Name(FormattedStringBuilder& builder __VA_OPT__(, ) __VA_ARGS__);                \
    FormattedStringBuilder Name(FormattedStringBuilder&& builder __VA_OPT__(, ) __VA_ARGS__);                \
    FormattedStringBuilder Name(const std::string& text __VA_OPT__(, ) __VA_ARGS__);

// These four need three handwritten definitions each in the source file, with matching parameters.
// A colour needs only one X line in the list below, which supplies the function name and the word
// put in the tag, for both declaration and definition.
TOVIK_RICH_TEXT_OP(Size, int size)
TOVIK_RICH_TEXT_OP(Bold)
TOVIK_RICH_TEXT_OP(Italic)
TOVIK_RICH_TEXT_OP(Color, const std::string& color)

#define TOVIK_RICH_TEXT_COLORS(X)                                                                            \
    X(Aqua, "aqua")                                                                                          \
    X(Black, "black")                                                                                        \
    X(Blue, "blue")                                                                                          \
    X(Brown, "brown")                                                                                        \
    X(Cyan, "cyan")                                                                                          \
    X(DarkBlue, "darkblue")                                                                                  \
    X(Fuchsia, "fuchsia")                                                                                    \
    X(Green, "green")                                                                                        \
    X(Grey, "grey")                                                                                          \
    X(LightBlue, "lightblue")                                                                                \
    X(Lime, "lime")                                                                                          \
    X(Magenta, "magenta")                                                                                    \
    X(Maroon, "maroon")                                                                                      \
    X(Navy, "navy")                                                                                          \
    X(Olive, "olive")                                                                                        \
    X(Orange, "orange")                                                                                      \
    X(Purple, "purple")                                                                                      \
    X(Red, "red")                                                                                            \
    X(Silver, "silver")                                                                                      \
    X(Teal, "teal")                                                                                          \
    X(White, "white")                                                                                        \
    X(Yellow, "yellow")

#define TOVIK_RICH_TEXT_DECLARE_COLOR(Name, word) TOVIK_RICH_TEXT_OP(Name)
TOVIK_RICH_TEXT_COLORS(TOVIK_RICH_TEXT_DECLARE_COLOR)
#undef TOVIK_RICH_TEXT_DECLARE_COLOR
#undef TOVIK_RICH_TEXT_OP

} // namespace Tovik::StringFormatter
