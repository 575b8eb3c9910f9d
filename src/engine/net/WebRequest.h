#pragma once
// One web request: built without being sent, then sent through WebClient (main thread) or
// WebClient::SendBlocking (command-line tools). Building is any thread; a WebOperation is
// main thread only.
#include "engine/time/Routine.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// What came back. Exactly one of three shapes: success (a reply below 400), an HTTP error
// (a reply of 400 or more, its body kept), or a network error (no complete reply: refused,
// dropped, timed out, over the size cap, an address that is not http or https).
struct WebResult {
    // Status of the last reply (after redirects); 0 when none arrived.
    long responseCode = 0;
    bool isNetworkError = false;
    bool isHttpError = false;
    // The reply body; empty on a network error.
    std::string text;
    // Why it failed ("HTTP/1.1 500 Internal Server Error", "Operation timed out after ...");
    // empty on success. Never holds the request body.
    std::string error;

    bool Succeeded() const { return !isNetworkError && !isHttpError; }
};

// The bounds of a transfer. Every request has them; unset ones come from the build settings
// web.connect_timeout_ms, web.timeout_ms and web.max_body_bytes when it is sent.
struct WebLimits {
    static constexpr long DEFAULT_CONNECT_TIMEOUT_MS = 5000;
    static constexpr long DEFAULT_TIMEOUT_MS = 15000;
    static constexpr size_t DEFAULT_MAX_BODY_BYTES = 16u << 20;
    // The ranges the settings take; a timeout beyond the longest is held to it.
    static constexpr long MAX_TIMEOUT_MS = 600000;
    static constexpr size_t MIN_BODY_BYTES = 1u << 10;
    static constexpr size_t MAX_BODY_BYTES = 1u << 30;
    // At most this many redirects are followed, to http or https only.
    static constexpr long MAX_REDIRECTS = 3;

    long connectTimeoutMs = DEFAULT_CONNECT_TIMEOUT_MS;
    long timeoutMs = DEFAULT_TIMEOUT_MS;
    size_t maxBodyBytes = DEFAULT_MAX_BODY_BYTES;

    // The settings' values; a missing, malformed or out-of-range one keeps its default and
    // writes one error line naming the setting (a run refuses such a value before it starts).
    static WebLimits FromSettings();
};

enum class WebMethod { Get, Post };

class WebRequest {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    static WebRequest Get(std::string url);
    // A raw body of the given content type.
    static WebRequest Post(std::string url, std::string body, std::string_view contentType);
    // An application/x-www-form-urlencoded body of the fields, in order.
    static WebRequest PostForm(std::string url, const Fields& fields);
    // A UTF-8 JSON body written by the JSON writer.
    static WebRequest PostJson(std::string url, const boost::json::value& body);

    // Replaces a header of the same name (case-insensitive).
    WebRequest& SetRequestHeader(std::string_view name, std::string_view value);
    WebRequest& SetLimits(const WebLimits& limits);

    WebMethod Method() const { return m_Method; }
    const std::string& Url() const { return m_Url; }
    const std::string& Body() const { return m_Body; }
    const Fields& Headers() const { return m_Headers; }
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    const std::optional<WebLimits>& Limits() const { return m_Limits; }

private:
    WebMethod m_Method = WebMethod::Get;
    std::string m_Url;
    std::string m_Body;
    Fields m_Headers;
    std::optional<WebLimits> m_Limits;
};

namespace detail {
struct WebTransfer;
}

// A routine's wait for one request: `WebResult r = co_await WebClient::Fetch(request);` or
// `co_await operation.Wait();`. Parked: the pump that completes the request resumes the routine
// in that frame's routine pass. A routine stopped meanwhile aborts a request it fetched itself.
class WebWait final : public RoutineWait {
public:
    WebWait(std::shared_ptr<detail::WebTransfer> transfer, bool owning);
    WebWait(WebWait&& other) noexcept;
    WebWait(const WebWait&) = delete;
    ~WebWait();

    // The result; after an abort, a network error "aborted".
    WebResult await_resume();

private:
    void Begin() override;
    void Cancel() override;

    std::shared_ptr<detail::WebTransfer> m_Transfer;
    bool m_Owning;
};

// A request in flight, owned by whoever started it. Destroying or aborting it ends the
// transfer; its callback is never called after that. Move only; main thread only.
class WebOperation {
public:
    WebOperation() = default;
    explicit WebOperation(std::shared_ptr<detail::WebTransfer> transfer);
    WebOperation(WebOperation&&) noexcept = default;
    WebOperation& operator=(WebOperation&& other) noexcept;
    WebOperation(const WebOperation&) = delete;
    WebOperation& operator=(const WebOperation&) = delete;
    ~WebOperation();

    // False for an operation that was never started or was moved from.
    bool IsValid() const { return m_Transfer != nullptr; }
    // The result has arrived (the pump of some frame completed it).
    bool IsDone() const;
    // The result once done; after an abort a network error "aborted"; before, an empty one.
    const WebResult& Result() const;
    void Abort();
    // For a routine: `co_await operation.Wait();` resumes in the routine pass of the frame whose
    // pump completed (or aborted) it. The operation keeps owning the transfer.
    WebWait Wait() const;

private:
    std::shared_ptr<detail::WebTransfer> m_Transfer;
};

} // namespace Engine
