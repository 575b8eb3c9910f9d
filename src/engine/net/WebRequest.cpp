/*
 * Builds web requests and reads the default transfer limits from the build settings. The Post
 * variants encode their body and all end in Post, which sets the content type through
 * SetRequestHeader like any other header. Nothing is sent or checked here: the address and the
 * limits set in code are dealt with when the request is sent.
 */
#include "engine/net/WebRequest.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/core/WebUtility.h"

#include <boost/json/serialize.hpp>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>

namespace Engine {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because tolower is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Exists for its initialiser, which declares the settings' ranges during static initialisation.
// They match the ranges that FromSettings passes to SettingOr.
const bool s_Rules =
    BuildSettings::Declare("web.connect_timeout_ms", SettingRule::WholeNumber(1, WebLimits::MAX_TIMEOUT_MS)) &&
    BuildSettings::Declare("web.timeout_ms", SettingRule::WholeNumber(1, WebLimits::MAX_TIMEOUT_MS)) &&
    BuildSettings::Declare("web.max_body_bytes",
                           SettingRule::WholeNumber(WebLimits::MIN_BODY_BYTES, WebLimits::MAX_BODY_BYTES));

template <class T> T SettingOr(std::string_view key, T fallback, T min, T max) {
    std::optional<std::string> text = BuildSettings::Find(key);
    if (!text) {
        return fallback;
    }
    T value{};
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text has to be a number in range: "5000ms" stops before the end and is rejected,
    // as are an empty text and a value too large for T.
    if (ec == std::errc() && end == text->data() + text->size() && value >= min && value <= max) {
        return value;
    }
    // Said once per bad value, not on every request.
    static std::mutex mutex;
    // Holds the last bad text reported for each key, one map per T. "abc" is logged once however
    // often it is read, and a change to another bad text is logged again. The lock is there
    // because requests may be sent from several threads.
    static std::map<std::string, std::string, std::less<>> reported;
    std::lock_guard lock(mutex);
    auto [it, fresh] = reported.try_emplace(std::string(key), *text);
    if (fresh || it->second != *text) {
        it->second = *text;
        Debug::LogError("build setting " + std::string(key) + " is not a whole number from " + std::to_string(min) +
                        " to " + std::to_string(max) + ": \"" + *text + "\"; using " + std::to_string(fallback));
    }
    return fallback;
}

} // namespace

WebLimits WebLimits::FromSettings() {
    WebLimits limits;
    limits.connectTimeoutMs = SettingOr<long>("web.connect_timeout_ms", DEFAULT_CONNECT_TIMEOUT_MS, 1, MAX_TIMEOUT_MS);
    limits.timeoutMs = SettingOr<long>("web.timeout_ms", DEFAULT_TIMEOUT_MS, 1, MAX_TIMEOUT_MS);
    limits.maxBodyBytes = SettingOr<size_t>("web.max_body_bytes", DEFAULT_MAX_BODY_BYTES, MIN_BODY_BYTES, MAX_BODY_BYTES);
    return limits;
}

WebRequest WebRequest::Get(std::string url) {
    WebRequest request;
    request.m_Method = WebMethod::Get;
    request.m_Url = std::move(url);
    return request;
}

WebRequest WebRequest::Post(std::string url, std::string body, std::string_view contentType) {
    WebRequest request;
    request.m_Method = WebMethod::Post;
    request.m_Url = std::move(url);
    request.m_Body = std::move(body);
    request.SetRequestHeader("Content-Type", contentType);
    return request;
}

WebRequest WebRequest::PostForm(std::string url, const Fields& fields) {
    return Post(std::move(url), WebUtility::EncodeForm(fields), "application/x-www-form-urlencoded");
}

WebRequest WebRequest::PostJson(std::string url, const boost::json::value& body) {
    return Post(std::move(url), boost::json::serialize(body), "application/json");
}

// Headers are added only here, so a name occurs at most once whatever its case. A replaced header
// keeps its place and its first spelling.
WebRequest& WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    for (auto& [n, v] : m_Headers) {
        if (EqualNoCase(n, name)) {
            v = value;
            return *this;
        }
    }
    m_Headers.emplace_back(name, value);
    return *this;
}

WebRequest& WebRequest::SetLimits(const WebLimits& limits) {
    // Stored as given; the timeouts are brought into range when the transfer is configured.
    m_Limits = limits;
    return *this;
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const {
    for (const auto& [n, v] : m_Headers) {
        if (EqualNoCase(n, name)) {
            return v;
        }
    }
    return std::nullopt;
}

} // namespace Engine
