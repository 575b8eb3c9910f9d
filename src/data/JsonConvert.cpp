#include "data/JsonConvert.h"

#include "engine/JsonKind.h"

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
    return Engine::JsonKindName(value);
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

void AppendJsonString(std::string& out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    // Runs of plain characters are copied whole; only the few that need it are escaped.
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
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
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    out.append(s, plain, std::string_view::npos);
    out += '"';
}

} // namespace JsonDetail

namespace {

void WriteString(std::string_view text, std::string& out) {
    JsonDetail::AppendJsonString(out, text);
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
