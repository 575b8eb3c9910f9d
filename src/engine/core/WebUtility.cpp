/*
 * Converts text for web requests and checks addresses, working on bytes and keeping no state of
 * its own. Both escapers share one routine and differ only in how a space is written, and
 * EncodeForm builds on the form variant. EndpointFromSetting looks up a base address, passes it
 * through IsHttpUrl and only then joins the path. Excerpt shortens a text by characters but
 * reports its length in bytes.
 */
#include "engine/core/WebUtility.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"

#include <cctype>
#include <optional>

namespace Engine {
namespace {

// Takes an unsigned char because isalnum is undefined for negative values, which a plain char
// above 0x7f can have.
bool Unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

std::string Escape(std::string_view text, bool spaceAsPlus) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // A first guess at the size; text with many escapes grows to as much as three times its
    // length.
    out.reserve(text.size() * 3 / 2);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
        } else if (c == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            // The high half of the byte comes first: 0xC3 gives HEX[12] and HEX[3], so "%C3". A
            // UTF-8 character thus becomes one escape per byte.
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string WebUtility::EscapeURL(std::string_view text) {
    return Escape(text, true);
}

std::string WebUtility::EscapeDataString(std::string_view text) {
    return Escape(text, false);
}

// One pass, and decoded bytes are not looked at again: "%2541" becomes "%41", not "A". An escape
// cut short at the end, such as "%4", is copied as it stands.
std::string WebUtility::UnEscapeURL(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string WebUtility::EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Even a first field with an empty name and value leaves "=" in `out`, so the separator is
        // not lost.
        if (!out.empty()) {
            out += '&';
        }
        out += EscapeURL(name);
        out += '=';
        out += EscapeURL(value);
    }
    return out;
}

bool WebUtility::IsHttpUrl(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else {
        return false;
    }
    // A host must follow, and no white space or control character may hide in the address.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') {
        return false;
    }
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string WebUtility::JoinUrl(std::string_view base, std::string_view path) {
    while (base.ends_with('/')) {
        base.remove_suffix(1);
    }
    while (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    return std::string(base) + "/" + std::string(path);
}

std::string WebUtility::EndpointFromSetting(std::string_view settingKey, std::string_view path) {
    std::optional<std::string> base = BuildSettings::Find(settingKey);
    if (!base || !IsHttpUrl(*base)) {
        Debug::LogError("build setting " + std::string(settingKey) +
                        (base ? " is not an http or https address" : " has no value") +
                        ": set it to a base address such as http://127.0.0.1:8790");
        return {};
    }
    return JoinUrl(*base, path);
}

std::string WebUtility::Excerpt(std::string_view text) {
    size_t bytes = 0;
    size_t chars = 0;
    while (bytes < text.size() && chars < EXCERPT_CHARS) {
        auto c = static_cast<unsigned char>(text[bytes]);
        // The lead byte tells the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14, so
        // 3; 0xF0 >> 3 is 30, so 4. Other bytes above 0x7f count as one character each, so the
        // loop always advances.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text is left out, and the excerpt then ends in
        // "..." as well.
        if (bytes + len > text.size()) {
            break;
        }
        bytes += len;
        ++chars;
    }
    std::string out(text.substr(0, bytes));
    if (bytes < text.size()) {
        out += "...";
    }
    out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace Engine
