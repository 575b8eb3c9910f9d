/*
 * Sends web requests through libcurl and delivers their replies on the main thread. Each engine
 * context gets a Client on its first request, along with an early frame hook that pumps it. Start
 * puts a transfer in the running list, Drive moves it on through epoll and libcurl's socket and
 * timer callbacks, and Deliver wakes waiting routines and runs callbacks in sending order.
 * WebOperation and WebWait share ownership of the transfer and abort through its client pointer.
 * During a replay nothing is sent and recorded replies take the network's place. SendBlocking
 * bypasses the client and runs one transfer on the calling thread.
 */
#include "engine/net/WebClient.h"

#include "engine/replay/Replay.h"

#include "engine/core/Context.h"
#include "engine/core/Guarded.h"
#include "engine/time/Time.h"
#include "engine/core/WebUtility.h"
#include "engine/scene/World.h"

#include "engine/net/CurlLibrary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <sys/epoll.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Engine {

namespace {
class Client;
}

namespace detail {

// State of one request, shared by the client's lists and the operation or wait that handed it out.
// It must stay at one address while `easy` exists, because libcurl holds pointers to it, to its
// body and to its error buffer.
struct WebTransfer {
    // Running changes once, to Done or to Aborted, and neither of those changes again.
    enum class State { Running, Done, Aborted };

    State state = State::Running;
    // The client moving it while it runs; it may belong to another engine context than the
    // current one.
    Client* client = nullptr;
    // Null for a replayed or refused transfer, and again after Release.
    CURL* easy = nullptr;
    // libcurl does not copy this list, so it has to outlive its use by the easy handle.
    curl_slist* headers = nullptr;
    // Kept here: libcurl reads the body from this buffer while the transfer runs.
    std::string body;
    // Collected by WriteBody and moved into the result only on success, so a reply cut short never
    // shows up as text.
    std::string reply;
    std::string statusLine;
    size_t maxBody = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    WebResult result;
    WebClient::Callback onDone;
    // A routine parked on it, resumed when it completes or is aborted.
    RoutineWake wake;
    // The pump that began after this transfer started; the manual clock's wait covers it.
    uint64_t startedBeforePump = 0;
    // Order of sending: replies completed in one pump are delivered in this order.
    uint64_t sequence = 0;
    // Read only by the manual clock's wait in Pump; libcurl enforces the request's timeout itself.
    std::chrono::steady_clock::time_point deadline;
};

} // namespace detail

namespace {

using detail::WebTransfer;
using Clock = std::chrono::steady_clock;

// Room for a wait to run past a transfer's own timeout before the pump stops waiting for it.
constexpr auto WAIT_GRACE = std::chrono::milliseconds(500);

// Shared by all contexts and by threads in SendBlocking. The release store pairs with the acquire
// loads, so a thread that sees the pointer also sees the filled table.
std::atomic<const CurlLibrary*> s_Lib{nullptr};

// Loads libcurl on the first transfer; false with the reason when it cannot be.
bool LoadLibrary(std::string& error) {
    if (s_Lib.load(std::memory_order_acquire)) {
        return true;
    }
    const CurlLibrary* lib = CurlLibrary::Get(error);
    // Threads racing here store the same pointer. After a failure it stays null, so the next call
    // asks again and gets the reason for its own `error`.
    s_Lib.store(lib, std::memory_order_release);
    return lib != nullptr;
}

// Only once LoadLibrary has succeeded.
const CurlLibrary& Lib() {
    return *s_Lib.load(std::memory_order_acquire);
}

// Called by libcurl for each piece of the body. The cap is tested before appending: with maxBody
// 1024 and 1000 bytes held, a piece of 24 fits and one of 25 ends the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    const size_t bytes = size * count;
    if (t->reply.size() + bytes > t->maxBody) {
        t->tooLarge = true;
        return 0; // anything short of `bytes` ends the transfer
    }
    t->reply.append(data, bytes);
    return bytes;
}

// Called once per header line. Each status line overwrites the one before, so after a redirect the
// final reply's line remains, without its line ending, for use as the error text.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        t->statusLine.assign(line);
    }
    return size * count;
}

// Everything a transfer is bounded by, shared by the pumped and the blocking path.
void Configure(WebTransfer& t, const WebRequest& request) {
    WebLimits limits = request.Limits().value_or(WebLimits::FromSettings());
    // Limits set in code are held to the settings' range too: the deadline below must not overflow.
    limits.connectTimeoutMs = std::clamp(limits.connectTimeoutMs, 1L, WebLimits::MAX_TIMEOUT_MS);
    // The lower bound matters as well: libcurl takes a timeout of 0 as no timeout at all, so 0
    // becomes 1 ms here.
    limits.timeoutMs = std::clamp(limits.timeoutMs, 1L, WebLimits::MAX_TIMEOUT_MS);
    CURL* e = t.easy;
    t.maxBody = limits.maxBodyBytes;
    t.body = request.Body();
    // libcurl copies string options such as this one, so the request may be destroyed once
    // Configure returns. The post body is the exception, hence the copy in `t.body`.
    Lib().easy_setopt(e, CURLOPT_URL, request.Url().c_str());
    Lib().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    Lib().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Lib().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    Lib().easy_setopt(e, CURLOPT_MAXREDIRS, WebLimits::MAX_REDIRECTS);
    Lib().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    Lib().easy_setopt(e, CURLOPT_TIMEOUT_MS, limits.timeoutMs);
    // Turns away a reply whose announced length is already over the cap; WriteBody catches one
    // that grows past it without announcing its size.
    Lib().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    // Keeps libcurl from using signals for timeouts, which would not work with transfers on
    // several threads.
    Lib().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Lib().easy_setopt(e, CURLOPT_USERAGENT, "tovik");
    Lib().easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    Lib().easy_setopt(e, CURLOPT_WRITEDATA, &t);
    Lib().easy_setopt(e, CURLOPT_HEADERFUNCTION, &ReadHeader);
    Lib().easy_setopt(e, CURLOPT_HEADERDATA, &t);
    Lib().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    // Lets Drive get from a finished easy handle back to its transfer.
    Lib().easy_setopt(e, CURLOPT_PRIVATE, &t);
    for (const auto& [name, value] : request.Headers()) {
        t.headers = Lib().slist_append(t.headers, (name + ": " + value).c_str());
    }
    if (request.Method() == WebMethod::Post) {
        // A body is sent at once, without waiting for a "100 Continue" first.
        t.headers = Lib().slist_append(t.headers, "Expect:");
        Lib().easy_setopt(e, CURLOPT_POST, 1L);
        Lib().easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        // The explicit size lets a body contain zero bytes; otherwise libcurl would measure it as
        // a C string.
        Lib().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    } else {
        Lib().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    Lib().easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    // With a timeout of 15000 ms the manual clock waits up to 15500 ms, so libcurl's own timeout
    // normally comes first and supplies the error.
    t.deadline = Clock::now() + std::chrono::milliseconds(limits.timeoutMs) + WAIT_GRACE;
}

// Turns libcurl's outcome into the result. Must run before Release, since the status is read from
// the easy handle. The status is stored for failures too, and stays 0 if no reply line arrived.
void Finish(WebTransfer& t, CURLcode code) {
    WebResult& r = t.result;
    long status = 0;
    Lib().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = status;
    if (code == CURLE_OK) {
        r.isHttpError = status >= 400;
        r.text = std::move(t.reply);
        if (r.isHttpError) {
            // A 404 without a recorded status line gives "HTTP 404". The body stays in `text` next
            // to the error.
            r.error = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
        }
    } else {
        r.isNetworkError = true;
        // The short return from WriteBody reaches libcurl as a plain write error, so the flag is
        // needed to name the real cause.
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "reply larger than " + std::to_string(t.maxBody) + " bytes";
        } else {
            // The buffer holds the more specific message, but libcurl does not fill it for every
            // error.
            r.error = t.errorBuffer[0] != '\0' ? std::string(t.errorBuffer) : Lib().easy_strerror(code);
        }
    }
    t.reply.clear();
    t.reply.shrink_to_fit();
    t.state = WebTransfer::State::Done;
}

// The wake is taken out of the transfer before it is used, so one wait is resumed at most once.
void WakeWaiter(WebTransfer& t) {
    RoutineWake wake = std::exchange(t.wake, RoutineWake{});
    wake.Resume();
}

// State and result are set before the waiter is woken, so the routine finds the aborted result.
// Clearing `client` matters because an operation can hold the transfer longer than the client
// lives.
void MarkAborted(WebTransfer& t) {
    t.state = WebTransfer::State::Aborted;
    t.client = nullptr;
    t.onDone = nullptr;
    t.result = WebResult{};
    t.result.isNetworkError = true;
    t.result.error = "aborted";
    // A routine still waiting on it goes on with the aborted result rather than for ever.
    WakeWaiter(t);
}

// The handle goes first because it still refers to the header list and the body. Fields are reset,
// so a second call does nothing. The handle must already be out of the multi handle.
void Release(WebTransfer& t) {
    if (t.easy != nullptr) {
        Lib().easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    if (t.headers != nullptr) {
        Lib().slist_free_all(t.headers);
        t.headers = nullptr;
    }
    t.body.clear();
    t.body.shrink_to_fit();
}

// Owns the multi handle, the epoll set and the transfers of one context. libcurl keeps `this` as
// callback data, so a Client must not move; WebState holds it by pointer.
class Client {
public:
    Client() {
        // When loading fails m_Multi stays null, and Start gives each request that would be sent
        // m_LoadError as its result.
        if (!LoadLibrary(m_LoadError)) {
            return;
        }
        m_Multi = Lib().multi_init();
        m_Epoll = epoll_create1(EPOLL_CLOEXEC);
        Lib().multi_setopt(m_Multi, CURLMOPT_SOCKETFUNCTION, &Client::OnSocket);
        Lib().multi_setopt(m_Multi, CURLMOPT_SOCKETDATA, this);
        Lib().multi_setopt(m_Multi, CURLMOPT_TIMERFUNCTION, &Client::OnTimer);
        Lib().multi_setopt(m_Multi, CURLMOPT_TIMERDATA, this);
    }

    ~Client() {
        for (auto& t : m_Running) {
            // Each easy handle leaves the multi handle before it is freed, and all of them before
            // the multi handle itself is cleaned up.
            Lib().multi_remove_handle(m_Multi, t->easy);
            Release(*t);
            MarkAborted(*t);
        }
        m_Running.clear();
        for (auto& t : m_Completed) {
            // Finished but undelivered transfers keep their result for whoever holds the
            // operation; only the callback is dropped.
            t->onDone = nullptr;
        }
        if (m_Multi) {
            // The epoll descriptor is closed last because libcurl may still call OnSocket while it
            // closes its connections.
            Lib().multi_cleanup(m_Multi);
            ::close(m_Epoll);
        }
    }

    // Returns a transfer that is running or has already failed. Failures go to m_Completed rather
    // than calling back here, so the callback always waits for a pump.
    std::shared_ptr<WebTransfer> Start(WebRequest request, WebClient::Callback onDone) {
        auto t = std::make_shared<WebTransfer>();
        t->onDone = std::move(onDone);
        // A request sent after pump 4 gets 5 and is covered by pump 5. One sent from a callback
        // during pump 5 gets 6 and is left to the next pump.
        t->startedBeforePump = m_PumpCount + 1;
        // Counted before any early return, so refused requests use up a number too. Replay matches
        // replies by this number, so requests must be sent in the same order as in the recording.
        t->sequence = ++m_Sequence;
        if (Replay::IsPlaying()) {
            // Nothing is sent: the recorded reply arrives on the frame the recording had it.
            t->client = this;
            m_Running.push_back(t);
            return t;
        }
        if (!WebUtility::IsHttpUrl(request.Url())) {
            t->result.isNetworkError = true;
            t->result.error = "not an http or https address";
            t->state = WebTransfer::State::Done;
            m_Completed.push_back(t);
            return t;
        }
        if (!m_Multi) {
            t->result.isNetworkError = true;
            t->result.error = m_LoadError;
            t->state = WebTransfer::State::Done;
            m_Completed.push_back(t);
            return t;
        }
        t->easy = Lib().easy_init();
        Configure(*t, request);
        // libcurl did not take the handle, so it is freed at once and the failure is delivered
        // like any other.
        if (CURLMcode mc = Lib().multi_add_handle(m_Multi, t->easy); mc != CURLM_OK) {
            Release(*t);
            t->result.isNetworkError = true;
            t->result.error = Lib().multi_strerror(mc);
            t->state = WebTransfer::State::Done;
            m_Completed.push_back(t);
            return t;
        }
        t->client = this;
        m_Running.push_back(t);
        return t;
    }

    void Abort(WebTransfer& t) {
        // Cleared even when the transfer is already done, since its callback may still be waiting
        // for Deliver.
        t.onDone = nullptr;
        if (t.state != WebTransfer::State::Running) {
            return;
        }
        MarkAborted(t);
        // The handle has to leave the multi handle before Release frees it. The caller's shared
        // pointer keeps `t` alive after the erase below.
        Lib().multi_remove_handle(m_Multi, t.easy);
        Release(t);
        auto it =
            std::find_if(m_Running.begin(), m_Running.end(), [&](const auto& p) { return p.get() == &t; });
        if (it != m_Running.end()) {
            m_Running.erase(it);
        }
    }

    // One frame's work: move the transfers, then deliver what finished. The count goes up first so
    // that the manual clock can tell earlier requests from those that callbacks start.
    void Pump() {
        const uint64_t pump = ++m_PumpCount;
        if (Replay::IsPlaying()) {
            while (auto reply = Replay::NextWebReply()) {
                auto it = std::find_if(m_Running.begin(), m_Running.end(),
                                       [&](const auto& t) { return t->sequence == reply->sequence; });
                // A recorded reply whose transfer is no longer running, for instance because it
                // was aborted, is skipped.
                if (it != m_Running.end()) {
                    std::shared_ptr<WebTransfer> t = std::move(*it);
                    m_Running.erase(it);
                    t->result.responseCode = reply->responseCode;
                    t->result.isNetworkError = reply->isNetworkError;
                    t->result.isHttpError = reply->isHttpError;
                    t->result.text = std::move(reply->text);
                    t->result.error = std::move(reply->error);
                    t->state = WebTransfer::State::Done;
                    t->client = nullptr;
                    m_Completed.push_back(std::move(t));
                }
            }
            Deliver();
            return;
        }
        // A zero wait handles only what is ready now, and under the real clock this is the pump's
        // only drive.
        Drive(0);
        if (Time::IsManualClock()) {
            // Wait for what was in flight before this pump, each no longer than its own bound.
            for (;;) {
                auto waitingFor = [&](const auto& t) {
                    return t->startedBeforePump <= pump;
                };
                Clock::time_point latest{};
                bool waiting = false;
                for (const auto& t : m_Running) {
                    if (waitingFor(t)) {
                        waiting = true;
                        // The wait lasts until the latest deadline among the covered transfers.
                        // The list is looked at again on each round, so the bound shrinks as they
                        // finish.
                        latest = std::max(latest, t->deadline);
                    }
                }
                const auto now = Clock::now();
                if (!waiting || now >= latest) {
                    break;
                }
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(latest - now).count();
                // Waits in slices of at most 100 ms: with 250 ms left it drives for 100. A
                // remainder under one millisecond rounds to 0 and is raised to 1, so the loop does
                // not spin.
                Drive(static_cast<int>(std::clamp<long long>(wait, 1, 100)));
            }
        }
        Deliver();
    }

    size_t InFlight() const { return m_Running.size(); }

private:
    // libcurl calls this when it wants a socket watched, watched differently or dropped. `what` is
    // the full new interest and replaces the earlier one.
    static int OnSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
        auto* self = static_cast<Client*>(user);
        if (what == CURL_POLL_REMOVE) {
            epoll_ctl(self->m_Epoll, EPOLL_CTL_DEL, socket, nullptr);
            return 0;
        }
        epoll_event ev{};
        ev.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
        ev.data.fd = socket;
        // libcurl does not say whether the socket is new, so a change is tried first and ENOENT
        // means it has to be added.
        if (epoll_ctl(self->m_Epoll, EPOLL_CTL_MOD, socket, &ev) != 0 && errno == ENOENT) {
            epoll_ctl(self->m_Epoll, EPOLL_CTL_ADD, socket, &ev);
        }
        return 0;
    }

    // libcurl keeps one timer per multi handle, so a new value replaces the last. A negative
    // timeout removes it, and 0 makes it due at once.
    static int OnTimer(CURLM*, long timeoutMs, void* user) {
        auto* self = static_cast<Client*>(user);
        self->m_HasTimer = timeoutMs >= 0;
        self->m_Timer = Clock::now() + std::chrono::milliseconds(std::max(0L, timeoutMs));
        return 0;
    }

    // Moves every transfer that can move, waiting up to waitMs for a socket or a timer.
    void Drive(int waitMs) {
        if (!m_Multi) {
            return;
        }
        if (m_HasTimer) {
            auto untilTimer =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_Timer - Clock::now()).count();
            // The timer can only shorten the wait: 40 ms left out of 100 waits 40, and an overdue
            // timer waits 0.
            waitMs = static_cast<int>(std::clamp<long long>(untilTimer, 0, waitMs));
        }
        epoll_event events[64];
        // Takes up to 64 events a call; sockets beyond that stay ready and are reported by the
        // next call. An error or interruption gives -1, which skips the loop but still lets the
        // timer run.
        int n = epoll_wait(m_Epoll, events, 64, waitMs);
        int running = 0;
        for (int i = 0; i < n; ++i) {
            int flags = 0;
            if (events[i].events & EPOLLIN) {
                flags |= CURL_CSELECT_IN;
            }
            if (events[i].events & EPOLLOUT) {
                flags |= CURL_CSELECT_OUT;
            }
            if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                flags |= CURL_CSELECT_ERR;
            }
            Lib().multi_socket_action(m_Multi, events[i].data.fd, flags, &running);
        }
        if (m_HasTimer && Clock::now() >= m_Timer) {
            // Cleared before the call, because libcurl may set the next timer from inside it and
            // clearing afterwards would lose that one.
            m_HasTimer = false;
            Lib().multi_socket_action(m_Multi, CURL_SOCKET_TIMEOUT, 0, &running);
        }
        int left = 0;
        while (CURLMsg* msg = Lib().multi_info_read(m_Multi, &left)) {
            if (msg->msg != CURLMSG_DONE) {
                continue;
            }
            void* priv = nullptr;
            Lib().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
            // Copied out now, as the message is no longer valid once its handle is removed from
            // the multi handle.
            const CURLcode code = msg->data.result;
            // Searching the list yields the owning pointer, which keeps the transfer alive while
            // it moves to m_Completed.
            auto it = std::find_if(m_Running.begin(), m_Running.end(),
                                   [&](const auto& p) { return p.get() == priv; });
            if (it == m_Running.end()) {
                continue;
            }
            std::shared_ptr<WebTransfer> t = std::move(*it);
            m_Running.erase(it);
            Lib().multi_remove_handle(m_Multi, t->easy);
            Finish(*t, code);
            Release(*t);
            t->client = nullptr;
            m_Completed.push_back(std::move(t));
        }
    }

    // Callbacks run after the transfers moved: one may start or abort others.
    void Deliver() {
        std::vector<std::shared_ptr<WebTransfer>> done;
        // Callbacks may send requests that fail at once and are added to m_Completed. Swapping
        // first leaves those for the next pump and keeps this loop's list unchanged.
        done.swap(m_Completed);
        // Arrival order depends on the other side; sending order does not.
        std::sort(done.begin(), done.end(),
                  [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
        for (auto& t : done) {
            if (t->state != WebTransfer::State::Done) {
                continue;
            }
            if (Replay::IsRecording()) {
                // Recorded before the routine or the callback sees it, in delivery order, with the
                // sequence number that the replay looks up.
                Replay::RecordWebReply({t->sequence, t->result.responseCode, t->result.isNetworkError,
                                        t->result.isHttpError, t->result.text, t->result.error});
            }
            WakeWaiter(*t);
            // Checked only when its turn comes, so a callback that aborts a later operation in
            // this batch keeps that one from being called.
            if (!t->onDone) {
                continue;
            }
            // Moved to a local because the callback may destroy its own operation, whose abort
            // clears onDone while the function is still running.
            WebClient::Callback callback = std::move(t->onDone);
            t->onDone = nullptr;
            Guarded([&] { callback(t->result); }, "unknown exception in a web request callback");
        }
    }

    CURLM* m_Multi = nullptr; // none when the library could not be loaded
    std::string m_LoadError;
    int m_Epoll = -1;
    bool m_HasTimer = false;
    Clock::time_point m_Timer;
    uint64_t m_PumpCount = 0;
    uint64_t m_Sequence = 0;
    // A transfer is in one of these two lists at most: here while it moves, then in m_Completed
    // until it is delivered.
    std::vector<std::shared_ptr<WebTransfer>> m_Running;
    std::vector<std::shared_ptr<WebTransfer>> m_Completed;
};

} // namespace

// The client of one engine context, made on its first request; its pump runs as an early hook
// of that context's world.
struct WebState {
    std::unique_ptr<Client> client;
    // Meaningful only while `client` is set.
    int hookId = 0;
};

namespace {

WebState& State() {
    return Context::Current().Extension<WebState>();
}

Client& Get() {
    WebState& state = State();
    if (!state.client) {
        state.client = std::make_unique<Client>();
        // The hook captures nothing and looks the client up again through the current context on
        // each frame.
        state.hookId = World::Get().AddFrameHook(FramePhase::Early, [] { WebClient::Pump(); });
    }
    return *state.client;
}

} // namespace

WebOperation::WebOperation(std::shared_ptr<detail::WebTransfer> transfer) : m_Transfer(std::move(transfer)) {}

// Aborts the transfer it held before taking the new one; merely dropping the pointer would leave
// the client running it. The self check keeps an operation from aborting itself.
WebOperation& WebOperation::operator=(WebOperation&& other) noexcept {
    if (this != &other) {
        Abort();
        m_Transfer = std::move(other.m_Transfer);
    }
    return *this;
}

// An ignored return value from Send therefore aborts the request at once, so the caller has to
// keep the operation until the reply is in.
WebOperation::~WebOperation() {
    Abort();
}

bool WebOperation::IsDone() const {
    return m_Transfer && m_Transfer->state == detail::WebTransfer::State::Done;
}

const WebResult& WebOperation::Result() const {
    // Static, so the returned reference stays valid when there is no result to refer to.
    static const WebResult none;
    return m_Transfer && m_Transfer->state != detail::WebTransfer::State::Running ? m_Transfer->result : none;
}

WebWait WebOperation::Wait() const {
    return WebWait(m_Transfer, false);
}

WebWait::WebWait(std::shared_ptr<detail::WebTransfer> transfer, bool owning)
    : RoutineWait(WaitMode::Park), m_Transfer(std::move(transfer)), m_Owning(owning) {}

// Leaves the other wait without a transfer, so its destructor does not abort the request that this
// one now owns.
WebWait::WebWait(WebWait&& other) noexcept
    : RoutineWait(other), m_Transfer(std::move(other.m_Transfer)), m_Owning(other.m_Owning) {}

WebWait::~WebWait() {
    // A fetched request that nothing waits for any more ends with its wait.
    if (m_Owning && m_Transfer) {
        WebOperation(std::move(m_Transfer)).Abort();
    }
}

void WebWait::Begin() {
    if (!m_Transfer || m_Transfer->state != detail::WebTransfer::State::Running) {
        // Over already (an address refused at once): resumed at the next pass.
        Wake().Resume();
        return;
    }
    // There is one slot per transfer, so only one routine at a time can wait on it.
    m_Transfer->wake = Wake();
}

void WebWait::Cancel() {
    if (m_Transfer) {
        // The wake is cleared before the abort, which would otherwise resume the routine that is
        // being stopped.
        m_Transfer->wake = RoutineWake{};
        if (m_Owning) {
            WebOperation(m_Transfer).Abort();
        }
    }
}

WebResult WebWait::await_resume() {
    if (!m_Transfer || m_Transfer->state == detail::WebTransfer::State::Running) {
        return {};
    }
    // Copied rather than moved, because an operation may share the transfer and still be asked for
    // its Result.
    return m_Transfer->result;
}

// Leaves m_Transfer in place so that Result can still report the outcome. For a finished transfer
// it only drops the callback.
void WebOperation::Abort() {
    if (!m_Transfer) {
        return;
    }
    m_Transfer->onDone = nullptr;
    if (m_Transfer->state == detail::WebTransfer::State::Running && m_Transfer->client != nullptr) {
        m_Transfer->client->Abort(*m_Transfer);
    }
}

WebOperation WebClient::Send(WebRequest request, Callback onDone) {
    TOVIK_ASSERT_MAIN_THREAD("WebClient::Send");
    return WebOperation(Get().Start(std::move(request), std::move(onDone)));
}

WebWait WebClient::Fetch(const WebRequest& request) {
    TOVIK_ASSERT_MAIN_THREAD("WebClient::Fetch");
    // The wait owns the transfer, as no WebOperation exists that could abort it.
    return WebWait(Get().Start(request, {}), true);
}

// The transfer can live on the stack because easy_perform returns only when it is over. Neither
// the Client nor recording and replay take part.
WebResult WebClient::SendBlocking(const WebRequest& request) {
    WebTransfer t;
    if (!WebUtility::IsHttpUrl(request.Url())) {
        t.result.isNetworkError = true;
        t.result.error = "not an http or https address";
        return t.result;
    }
    if (std::string error; !LoadLibrary(error)) {
        t.result.isNetworkError = true;
        t.result.error = error;
        return t.result;
    }
    t.easy = Lib().easy_init();
    Configure(t, request);
    const CURLcode code = Lib().easy_perform(t.easy);
    Finish(t, code);
    Release(t);
    return std::move(t.result);
}

void WebClient::Pump() {
    TOVIK_ASSERT_MAIN_THREAD("WebClient::Pump");
    // Does not go through Get, so pumping a context that has sent nothing creates no client.
    if (State().client) {
        State().client->Pump();
    }
}

size_t WebClient::InFlight() {
    return State().client ? State().client->InFlight() : 0;
}

void WebClient::Reset() {
    WebState& state = State();
    if (state.client) {
        // The hook goes before the client it serves. A later request makes both anew, with pump
        // and sequence counts starting again from zero.
        World::Get().RemoveFrameHook(state.hookId);
        state.client.reset();
    }
}

} // namespace Engine
