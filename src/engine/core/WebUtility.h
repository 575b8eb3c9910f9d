#pragma once
// Text helpers of web requests, in one place: URL and form escaping, the address check, and the
// short form in which a reply reaches the log. Any thread.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

class WebUtility {
public:
    // Every byte but letters, digits and "-_.~" as %XX (upper-case hex); a space as "+", the
    // form encoding.
    static std::string EscapeURL(std::string_view text);
    // The same, with a space as "%20": safe in any part of an address.
    static std::string EscapeDataString(std::string_view text);
    // %XX decoded (a malformed escape stays as written) and "+" as a space.
    static std::string UnEscapeURL(std::string_view text);
    // name=value pairs, each escaped with EscapeURL, joined with "&", in the given order.
    static std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

    // An address the client will send to: "http://" or "https://" (any case) and a host.
    static bool IsHttpUrl(std::string_view url);
    // A base address (scheme, host, port) and a path, with one slash between them.
    static std::string JoinUrl(std::string_view base, std::string_view path);
    // The endpoint of a base-address build setting: JoinUrl(setting, path). Empty, with one
    // error line naming the setting, when it is missing or not an http or https address.
    static std::string EndpointFromSetting(std::string_view settingKey, std::string_view path);

    // At most EXCERPT_CHARS characters of the text (cut on a UTF-8 boundary), then its length:
    // "<text> (N bytes)"; a longer text ends its excerpt with "...".
    static constexpr size_t EXCERPT_CHARS = 200;
    static std::string Excerpt(std::string_view text);
};

} // namespace Engine
