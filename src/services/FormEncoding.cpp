/*
 * Builds a form body by escaping each name and value on its own, so the "=" and "&" left bare are
 * always separators.
 */
#include "services/FormEncoding.h"

namespace Tovik {

std::string FormEncoding::Escape(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes from 128 up give a valid table index: 0xC3 splits into 12 and 3 and
    // becomes "%C3".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string FormEncoding::Form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each field adds at least "=", so the body is empty only before the first one.
        if (!body.empty()) {
            body += '&';
        }
        body += Escape(name);
        body += '=';
        body += Escape(value);
    }
    return body;
}

} // namespace Tovik
