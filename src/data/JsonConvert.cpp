/*
 * Writes JSON trees as compact text, parses text back into trees, and holds the non-template
 * helpers of the record converter. Writing is one recursive walk that appends to a single string
 * and carries a field path, so a warning about broken text can name its place. Parsing runs
 * Boost.JSON's event parser over a handler that assembles the tree on a value stack. The two sides
 * depend on each other: doubles are written in shortest form with a mark that they are reals, and
 * the handler reads those digits back precisely.
 */
#include "data/JsonConvert.h"

#include "engine/core/Debug.h"
#include "engine/scene/JsonKind.h"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <vector>

namespace Tovik {
namespace JsonDetail {

std::string PathText(const FieldPath& path) {
    std::string text = path.Text();
    if (text.empty()) {
        return "$";
    }
    // An index follows the root directly, a name needs a dot: "[1].count" gives "$[1].count",
    // "items[1]" gives "$.items[1]".
    return text.front() == '[' ? "$" + text : "$." + text;
}

std::string_view KindName(const boost::json::value& value) {
    return Engine::JsonKindName(value);
}

void Fail(const FieldPath& path, std::string_view expected, const boost::json::value& got) {
    throw std::invalid_argument("JSON: " + PathText(path) + ": expected " + std::string(expected) + ", got " +
                                std::string(KindName(got)));
}

// Goes through the shortest decimal text instead of a cast: 0.1f cast to double would print as
// 0.10000000149011612, while its text "0.1" reads as the double 0.1. NaN and infinities have no
// digits to carry over and are cast directly.
double WidenFloat(float value) {
    if (!std::isfinite(value)) {
        return static_cast<double>(value);
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double wide = 0;
    std::from_chars(buffer, end, wide);
    return wide;
}

namespace {

// The UTF-8 sequence at s[i]: its length when well formed; otherwise `valid` is false and the
// length is that of its longest start that could have been completed (one U+FFFD stands for it).
struct Utf8Sequence {
    bool valid = false;
    size_t length = 1;
};

// Expects a byte of 0x80 or more at s[i]; an ASCII byte would be reported as broken. The lead byte
// sets the full length and the range allowed for the second byte; later bytes need only be 0x80 to
// 0xBF. For E2 82 41 the full length is 3, but counting stops at 41, so the result is invalid with
// length 2.
Utf8Sequence ReadUtf8Sequence(std::string_view s, size_t i) {
    const auto at = [&](size_t k) {
        return static_cast<unsigned char>(s[k]);
    };
    const unsigned char lead = at(i);
    size_t full = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        full = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        full = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        full = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        // A continuation byte, or a lead that no valid sequence has (C0, C1, F5 and up), is broken
        // on its own with length 1.
        return {};
    }
    Utf8Sequence sequence;
    // The length stays 1, so the caller looks at the unfitting second byte afresh; it may be a
    // quote that needs escaping.
    if (i + 1 >= s.size() || at(i + 1) < low || at(i + 1) > high) {
        return sequence;
    }
    sequence.length = 2;
    while (sequence.length < full && i + sequence.length < s.size() &&
           (at(i + sequence.length) & 0xC0) == 0x80) {
        ++sequence.length;
    }
    sequence.valid = sequence.length == full;
    return sequence;
}

} // namespace

bool AppendJsonString(std::string& out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    static constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    bool repaired = false;
    out += '"';
    // Runs of plain characters are copied whole; only the few that need it are escaped or replaced.
    size_t plain = 0;
    // `plain` is the start of the bytes not yet copied. Each escape or replacement first flushes s
    // from `plain` up to i, then moves `plain` past the bytes it stands for.
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const Utf8Sequence sequence = ReadUtf8Sequence(s, i);
            if (!sequence.valid) {
                out.append(s, plain, i - plain);
                out += REPLACEMENT;
                repaired = true;
                plain = i + sequence.length;
            }
            // Stops on the last byte of the sequence, as the loop's own ++i steps past it. A valid
            // sequence stays in the pending run.
            i += sequence.length - 1;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(s, plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Only control characters below 0x20 get here, so two hex digits after the zeros are
            // enough: 0x1F ends in "001f".
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    // `plain` is at most s.size(), because a sequence's length never counts bytes past the end;
    // append would throw for a larger position.
    out.append(s, plain, std::string_view::npos);
    out += '"';
    return repaired;
}

} // namespace JsonDetail

namespace {

void WriteString(std::string_view text, std::string& out, const Engine::FieldPath& path) {
    if (JsonDetail::AppendJsonString(out, text)) {
        // The text is kept readable; what the broken bytes held is lost, so say where.
        Engine::Debug::LogWarning("JSON: " + JsonDetail::PathText(path) +
                                  ": text is not valid UTF-8; broken bytes written as U+FFFD");
    }
}

void WriteDouble(double value, std::string& out) {
    // JSON has no literal for NaN or the infinities, so they go out as quoted words that the
    // record reader's Real turns back into numbers.
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    out += text;
    // 3.0 comes out of to_chars as "3" and would read back as an integer, so it becomes "3.0";
    // "1e+30" already shows that it is a real.
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

// Calls itself for each nested value, so the depth of the tree is also the depth of the call
// stack.
void SerializeAt(const boost::json::value& value, std::string& out, const Engine::FieldPath& path) {
    switch (value.kind()) {
    case boost::json::kind::null:
        out += "null";
        break;
    case boost::json::kind::bool_:
        out += value.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::int64:
        out += std::to_string(value.get_int64());
        break;
    case boost::json::kind::uint64:
        out += std::to_string(value.get_uint64());
        break;
    case boost::json::kind::double_:
        WriteDouble(value.get_double(), out);
        break;
    case boost::json::kind::string:
        WriteString(value.get_string(), out, path);
        break;
    case boost::json::kind::array: {
        out += '[';
        size_t index = 0;
        for (const auto& item : value.get_array()) {
            if (index != 0) {
                out += ',';
            }
            SerializeAt(item, out, path.Index(index++));
        }
        out += ']';
        break;
    }
    case boost::json::kind::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.get_object()) {
            if (!first) {
                out += ',';
            }
            first = false;
            // Keys get the same escaping and repair as values; a warning about a key names the
            // object that holds it.
            WriteString(key, out, path);
            out += ':';
            SerializeAt(item, out, path.Member(key));
        }
        out += '}';
        break;
    }
    }
}

// Builds the tree as Boost.JSON's own parser does, except that reals are read again from their
// text: its reader lands an ulp off the nearest double for some texts, so the writer's shortest
// form would not read back as the value it was written from.
struct PreciseHandler {
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();
    using error_code = boost::json::error_code;
    using string_view = boost::json::string_view;

    boost::json::value_stack stack;
    // Digits of a number that arrives in several parts. It must be empty before the next number
    // starts, so each of the three number events clears it.
    std::string number;

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }
    bool on_object_end(std::size_t n, error_code&) {
        // Replaces the top n keys and values on the stack with one object, which is why members
        // must be pushed before this event.
        stack.push_object(n);
        return true;
    }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t n, error_code&) {
        stack.push_array(n);
        return true;
    }
    bool on_key_part(string_view s, std::size_t, error_code&) {
        // Parts of a long key or string wait on the stack until push_key or push_string joins the
        // last part to them.
        stack.push_chars(s);
        return true;
    }
    bool on_key(string_view s, std::size_t, error_code&) {
        stack.push_key(s);
        return true;
    }
    bool on_string_part(string_view s, std::size_t, error_code&) {
        stack.push_chars(s);
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code&) {
        stack.push_string(s);
        return true;
    }
    bool on_number_part(string_view s, error_code&) {
        number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, string_view, error_code&) {
        number.clear();
        stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, string_view, error_code&) {
        number.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, string_view s, error_code&) {
        // `s` is only the final part, so it is joined to the earlier ones before the whole text is
        // read.
        number.append(s.data(), s.size());
        double exact = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), exact);
        // Out of range keeps the library's infinity or zero.
        if (error == std::errc() && end == number.data() + number.size()) {
            d = exact;
        }
        number.clear();
        stack.push_double(d);
        return true;
    }
    bool on_bool(bool b, error_code&) {
        stack.push_bool(b);
        return true;
    }
    bool on_null(error_code&) {
        stack.push_null();
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }
};

} // namespace

// Appends to `out` without clearing it, so text already there stays in front.
void JsonConvert::Serialize(const boost::json::value& value, std::string& out) {
    SerializeAt(value, out, Engine::FieldPath{});
}

std::string JsonConvert::Serialize(const boost::json::value& value) {
    std::string out;
    Serialize(value, out);
    return out;
}

boost::json::value JsonConvert::Parse(std::string_view text) {
    boost::system::error_code ec;
    // The defaults allow no comments or trailing commas and at most 32 levels of nesting; deeper
    // text is an error.
    boost::json::parse_options options;
    boost::json::basic_parser<PreciseHandler> parser(options);
    parser.handler().stack.reset();
    // `true` says more input may follow, so the end of the text is not yet taken as the end of the
    // document. Whatever remains unread after a complete value is reported as extra data.
    size_t used = parser.write_some(true, text.data(), text.size(), ec);
    if (!ec && used < text.size()) {
        ec = boost::json::error::extra_data;
    }
    if (!ec) {
        // Announces the end of input. A top-level number such as 12 is only complete now, and
        // empty or cut-off text fails here, with `used` still holding the offset from the first
        // call.
        parser.write_some(false, nullptr, 0, ec);
    }
    if (ec) {
        throw std::invalid_argument("JSON: " + ec.message() + " at offset " + std::to_string(used));
    }
    // The stack holds one finished value only after a parse without error, so release has to come
    // after the check.
    return parser.handler().stack.release();
}

} // namespace Tovik
