#include "data/JsonConvert.h"

#include <vector>

namespace Tovik {
namespace JsonDetail {

std::string Path::Text() const {
    std::vector<const Path*> chain;
    for (const Path* p = this; p && p->parent; p = p->parent) {
        chain.push_back(p);
    }
    std::string text = "$";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->isIndex) {
            text += '[' + std::to_string((*it)->index) + ']';
        } else {
            text += '.';
            text += (*it)->member;
        }
    }
    return text;
}

std::string_view KindName(const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::null:
        return "null";
    case boost::json::kind::bool_:
        return "a boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
        return "an integer";
    case boost::json::kind::double_:
        return "a real number";
    case boost::json::kind::string:
        return "a string";
    case boost::json::kind::array:
        return "an array";
    case boost::json::kind::object:
        return "an object";
    }
    return "a value";
}

void Fail(const Path& path, std::string_view expected, const boost::json::value& got) {
    throw std::invalid_argument("JSON: " + path.Text() + ": expected " + std::string(expected) + ", got " +
                                std::string(KindName(got)));
}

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

} // namespace JsonDetail

namespace {

void WriteString(std::string_view text, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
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
            if (u < 0x20) {
                out += "\\u00";
                out += HEX[u >> 4];
                out += HEX[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void WriteDouble(double value, std::string& out) {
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
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

} // namespace

void JsonConvert::Serialize(const boost::json::value& value, std::string& out) {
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
        WriteString(value.get_string(), out);
        break;
    case boost::json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value.get_array()) {
            if (!first) {
                out += ',';
            }
            first = false;
            Serialize(item, out);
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
            WriteString(key, out);
            out += ':';
            Serialize(item, out);
        }
        out += '}';
        break;
    }
    }
}

std::string JsonConvert::Serialize(const boost::json::value& value) {
    std::string out;
    Serialize(value, out);
    return out;
}

boost::json::value JsonConvert::Parse(std::string_view text) {
    boost::system::error_code ec;
    boost::json::parse_options options;
    boost::json::stream_parser parser({}, options);
    size_t used = parser.write(text.data(), text.size(), ec);
    if (!ec) {
        parser.finish(ec);
    }
    if (ec) {
        throw std::invalid_argument("JSON: " + ec.message() + " at offset " + std::to_string(used));
    }
    return parser.release();
}

} // namespace Tovik
