/*
 * Runs the web client against a real HTTP server that listens on loopback from its own thread in
 * the test process. A test builds a request, sends it and steps a headless host; under the manual
 * clock the reply lands in the very next step, so the tests can assert exact frame numbers. The
 * fixture shares one server and one host per test, and clears the build settings afterwards
 * because a send without its own limits reads them. One test turns to the real clock, where frames
 * must go on while a reply is outstanding. The last test needs no server and checks the address
 * and text helpers against literal strings.
 */
#include "common/LoopbackServer.h"

#include "engine/store/BuildSettings.h"
#include "engine/play/HeadlessHost.h"
#include "engine/time/Time.h"
#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "engine/scene/World.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// An HTTP server on a free loopback port with the shapes the client must cope with.
class EchoServer {
public:
    EchoServer() {
        m_Server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        m_Server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        // The body is the same for each code, so a test can tell whether an error reply keeps its
        // body.
        m_Server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        // Counts down one hop at a time: /redirect/3 leads to 2, 1 and 0, which is three redirects
        // before "arrived", while /redirect/4 needs a fourth.
        m_Server.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/redirect/" + std::to_string(left - 1));
            }
        });
        m_Server.Get("/to-other-scheme", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/file");
        });
        // Sleeps in slices of 2 ms rather than once, so a server being torn down in the middle of
        // /slow/5000 gets its worker back at once instead of seconds later.
        m_Server.Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            auto until = Clock::now() + std::chrono::milliseconds(std::stoi(req.matches[1]));
            while (!m_Stopping && Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            res.set_content("slow", "text/plain");
        });
        // Answers only once the test lets it go: a pump that waited for a reply would be caught
        // waiting, whatever the machine's speed.
        m_Server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_HeldMutex);
            // m_Stopping is part of the condition so that a test which ends before releasing the
            // reply does not leave this worker blocked and the destructor waiting for it.
            m_HeldChanged.wait(lock, [this] { return m_Released || m_Stopping; });
            res.set_content("held", "text/plain");
        });
        // The whole body is set at once, so the reply carries its length and a client can refuse
        // it from the header.
        m_Server.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'b'), "text/plain");
        });
        // A chunked reply names no length, so a client finds out that it is too large only by
        // counting what arrives.
        m_Server.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::stoul(req.matches[1]);
            res.set_chunked_content_provider("text/plain", [total](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(4096, 'c');
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                // The last piece is cut to fit: for 100000 bytes, 24 chunks of 4096 make 98304 and
                // the last one is 1696. A failed write, as when the client hangs up, returns false
                // and ends the reply.
                return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
            });
        });
        // A waiting /slow or /held handler occupies a worker the whole time, so the pool must be
        // larger than the number of requests a test has open at once; the callback test has six.
        // The server takes ownership of the returned pool.
        m_Server.new_task_queue = [] {
            return new httplib::ThreadPool(16);
        };
        // An idle kept-alive connection also holds a worker; one second is the longest it does so.
        m_Server.set_keep_alive_timeout(1);
        m_Server.set_tcp_nodelay(true);
        // Binding before the thread starts means m_Port is already set, and Url() usable, when the
        // constructor returns.
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // stop() has an effect only on a running server. Without this wait a very short test could
        // call it too early, and the join in the destructor would not return.
        while (!m_Server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~EchoServer() {
        {
            // The flag is atomic, yet it is set under the mutex: otherwise it could change between
            // a /held handler's check and its sleep, and the notification would be lost.
            std::lock_guard lock(m_HeldMutex);
            m_Stopping = true;
        }
        m_HeldChanged.notify_all();
        m_Server.stop();
        // The join comes after stop(), which makes listen_after_bind() return; destroying a thread
        // that is still joinable would terminate the process.
        m_Thread.join();
    }
    // The release is permanent for this server: later requests to /held are answered at once.
    void ReleaseHeld() {
        {
            std::lock_guard lock(m_HeldMutex);
            m_Released = true;
        }
        m_HeldChanged.notify_all();
    }
    // The path follows the port directly, so it must begin with a slash.
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + std::string(path);
    }

private:
    // Sends back what arrived as JSON, so a test can compare the request as the server saw it. An
    // absent header reads as an empty string, and control bytes in the body survive because the
    // serializer escapes them.
    static void Echo(const httplib::Request& req, httplib::Response& res) {
        boost::json::object echo{{"method", req.method},
                                 {"contentType", req.get_header_value("Content-Type")},
                                 {"custom", req.get_header_value("X-Custom")},
                                 {"body", req.body}};
        res.set_content(boost::json::serialize(echo), "application/json");
    }

    httplib::Server m_Server;
    // Atomic because the /slow handler polls it without taking m_HeldMutex.
    std::atomic<bool> m_Stopping{false};
    std::mutex m_HeldMutex;
    std::condition_variable m_HeldChanged;
    // Guarded by m_HeldMutex.
    bool m_Released = false;
    int m_Port = 0;
    std::thread m_Thread;
};

// A component with no behaviour of its own, there to start routines on; destroying its object ends
// them.
class Runner : public Engine::Component {};

class WebClientTest : public ::testing::Test {
protected:
    void TearDown() override { Engine::BuildSettings::Reset(); }

    // The connect limit is fixed, so a case varies only the total time and the body cap. The
    // default cap, 1 << 20, is 1048576 bytes.
    Engine::WebLimits Limits(long timeoutMs, size_t maxBody = 1 << 20) {
        Engine::WebLimits limits;
        limits.connectTimeoutMs = 1000;
        limits.timeoutMs = timeoutMs;
        limits.maxBodyBytes = maxBody;
        return limits;
    }

    // Sends and steps frames (manual clock) until the result arrives; the frames it took.
    int Await(Engine::WebOperation& op, int maxFrames = 5) {
        // Steps before it looks, so a result of 1 means the operation was done by the end of the
        // first frame after sending.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            m_Host.Step();
            if (op.IsDone()) {
                return frame;
            }
        }
        // No frame has this number, so a reply that does not come fails the caller's comparison
        // instead of hanging the test.
        return -1;
    }

    // The server outlives the host: the client's connections close first.
    EchoServer m_Echo;
    Engine::HeadlessHost m_Host;
};

TEST_F(WebClientTest, MethodsBodiesAndHeadersReachTheServerAsBuilt) {
    struct Case {
        const char* what;
        Engine::WebRequest request;
        const char* method;
        const char* contentType;
        const char* body;
    };
    const std::string url = m_Echo.Url("/echo");
    // Not const, because the loop adds headers to each request in place. In the form case the
    // brackets become %5B and %5D, the space a plus, the ampersand %26 and the literal plus %2B,
    // so the separators stay unambiguous.
    Case cases[] = {
        {"GET", Engine::WebRequest::Get(url), "GET", "", ""},
        {"raw POST", Engine::WebRequest::Post(url, "raw\x01 bytes", "application/octet-stream"), "POST",
         "application/octet-stream", "raw\x01 bytes"},
        {"form POST", Engine::WebRequest::PostForm(url, {{"data[a]", "x y&z"}, {"b", "1+1"}}), "POST",
         "application/x-www-form-urlencoded", "data%5Ba%5D=x+y%26z&b=1%2B1"},
        {"JSON POST", Engine::WebRequest::PostJson(url, boost::json::object{{"k", "v\"q"}, {"n", 1}}), "POST",
         "application/json", R"({"k":"v\"q","n":1})"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two names differ only in case, and the later value must replace the earlier one.
        // Were both sent, the server would report the first it finds, and the check for "second"
        // would fail.
        c.request.SetRequestHeader("X-Custom", "first").SetRequestHeader("x-custom", "second");
        Engine::WebOperation op = Engine::WebClient::Send(c.request);
        ASSERT_EQ(Await(op), 1);
        const Engine::WebResult& r = op.Result();
        ASSERT_TRUE(r.Succeeded()) << r.error;
        EXPECT_EQ(r.responseCode, 200);
        boost::json::object echo = boost::json::parse(r.text).as_object();
        EXPECT_EQ(echo["method"].as_string(), c.method);
        EXPECT_EQ(echo["contentType"].as_string(), c.contentType);
        EXPECT_EQ(echo["custom"].as_string(), "second");
        EXPECT_EQ(echo["body"].as_string(), c.body);
    }
}

// Each case runs through the pumped and the blocking send and must give the same result. A reply
// that breaks a limit counts as a network error with no text, but keeps the last status received:
// 200 for a body over the cap, 302 for a refused redirect, 0 where no reply came. The cap is
// inclusive, as 1000 bytes pass and 1001 do not.
TEST_F(WebClientTest, EveryOutcomeHasOneShapeAndEveryTransferIsBounded) {
    struct Case {
        const char* what;
        std::string url;
        long timeoutMs;
        size_t maxBody;
        bool network;
        bool http;
        long status;
        std::string text;
        std::string error; // a prefix
    };
    const Case cases[] = {
        {"success", m_Echo.Url("/bytes/5"), 2000, 1 << 20, false, false, 200, "bbbbb", ""},
        {"HTTP error keeps its body", m_Echo.Url("/status/404"), 2000, 1 << 20, false, true, 404,
         "status body", "HTTP/1.1 404 Not Found"},
        {"HTTP error 500", m_Echo.Url("/status/503"), 2000, 1 << 20, false, true, 503, "status body",
         "HTTP/1.1 503"},
        {"status 399 is no error", m_Echo.Url("/status/399"), 2000, 1 << 20, false, false, 399, "status body",
         ""},
        {"refused", TestSupport::RefusingUrl(), 2000, 1 << 20, true, false, 0, "", ""},
        {"timed out", m_Echo.Url("/slow/3000"), 300, 1 << 20, true, false, 0, "", "Operation timed out"},
        {"reply at the cap", m_Echo.Url("/bytes/1000"), 2000, 1000, false, false, 200, std::string(1000, 'b'),
         ""},
        {"reply over the cap, length told", m_Echo.Url("/bytes/1001"), 2000, 1000, true, false, 200, "",
         "reply larger than 1000 bytes"},
        {"reply over the cap, length untold", m_Echo.Url("/chunked/100000"), 2000, 1000, true, false, 200, "",
         "reply larger than 1000 bytes"},
        {"three redirects followed", m_Echo.Url("/redirect/3"), 2000, 1 << 20, false, false, 200, "arrived",
         ""},
        {"a fourth refused", m_Echo.Url("/redirect/4"), 2000, 1 << 20, true, false, 302, "", "Maximum"},
        {"redirect to another scheme", m_Echo.Url("/to-other-scheme"), 2000, 1 << 20, true, false, 302, "",
         ""},
        {"another scheme", "ftp://127.0.0.1/file", 2000, 1 << 20, true, false, 0, "",
         "not an http or https address"},
        {"a local file", "file:///etc/passwd", 2000, 1 << 20, true, false, 0, "",
         "not an http or https address"},
        {"no address", "", 2000, 1 << 20, true, false, 0, "", "not an http or https address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto check = [&](const Engine::WebResult& r, const char* how) {
            // The trace lives as long as this call, so a failure names both the case and the way
            // it was sent.
            SCOPED_TRACE(how);
            EXPECT_EQ(r.isNetworkError, c.network) << r.error;
            EXPECT_EQ(r.isHttpError, c.http) << r.error;
            EXPECT_EQ(r.responseCode, c.status);
            EXPECT_EQ(r.text, c.text);
            EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
            // The message must be empty exactly when neither flag is set. This also catches a
            // failure without a message, which the prefix check lets through where a case gives no
            // prefix.
            EXPECT_EQ(r.error.empty(), !c.network && !c.http);
        };
        Engine::WebRequest request = Engine::WebRequest::Get(c.url).SetLimits(Limits(c.timeoutMs, c.maxBody));

        const auto start = Clock::now();
        Engine::WebOperation op = Engine::WebClient::Send(request);
        ASSERT_EQ(Await(op), 1) << "lands on the next frame under the manual clock";
        check(op.Result(), "pumped");
        // The blocking send has the same bounds.
        check(Engine::WebClient::SendBlocking(request), "blocking");
        // Allows two sends at their full time limit plus 1500 ms of slack. For the timed-out case
        // that is 2 * 300 + 1500 = 2100 ms, less than the 3000 ms the server would take to answer
        // even one of them.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2 * c.timeoutMs + 1500));
    }
    // Finished operations no longer count, whether they succeeded, failed or were refused for
    // their address.
    EXPECT_EQ(Engine::WebClient::InFlight(), 0u);
}

TEST_F(WebClientTest, LimitsComeFromTheBuildSettingsAndABadOneKeepsItsDefault) {
    // Past the range the deadline arithmetic would overflow; a run refuses such values before it
    // starts, and a lookup that meets one anyway keeps the default.
    Engine::BuildSettings::Set("web.timeout_ms", "10000000000000");
    // One below the smallest cap accepted: 1024 is taken further down.
    Engine::BuildSettings::Set("web.max_body_bytes", "1023");
    EXPECT_EQ(Engine::WebLimits::FromSettings().timeoutMs, Engine::WebLimits::DEFAULT_TIMEOUT_MS);
    EXPECT_EQ(Engine::WebLimits::FromSettings().maxBodyBytes, Engine::WebLimits::DEFAULT_MAX_BODY_BYTES);

    Engine::BuildSettings::Set("web.timeout_ms", "250");
    Engine::BuildSettings::Set("web.max_body_bytes", "1024");
    // Each setting is judged alone: this one falls back to its default while the two valid ones
    // beside it take effect.
    Engine::BuildSettings::Set("web.connect_timeout_ms", "soon");
    Engine::WebLimits limits = Engine::WebLimits::FromSettings();
    EXPECT_EQ(limits.timeoutMs, 250);
    EXPECT_EQ(limits.maxBodyBytes, 1024u);
    EXPECT_EQ(limits.connectTimeoutMs, Engine::WebLimits::DEFAULT_CONNECT_TIMEOUT_MS);
    // Exactly one line, since there has been a single lookup with the bad value so far.
    EXPECT_EQ(m_Host.CountLog("build setting web.connect_timeout_ms is not a whole number from 1 to 600000: "
                              "\"soon\"; using 5000"),
              1);

    // Neither request sets limits, so the settings above apply: 250 ms against a reply that takes
    // 3000, and a cap of 1024 against 1025 bytes.
    Engine::WebOperation slow = Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/slow/3000")));
    Engine::WebOperation big = Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/1025")));
    const auto start = Clock::now();
    m_Host.Step();
    // The step does wait for both transfers, but ends with the 250 ms limit; 2000 ms is still
    // below the server's 3000, so a pass means the limit cut it short.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_TRUE(slow.Result().isNetworkError);
    EXPECT_EQ(big.Result().error, "reply larger than 1024 bytes");
}

TEST_F(WebClientTest, CallbacksRunInThePumpAndNeverAfterAnAbort) {
    // Declared before the operations, whose callbacks hold a reference to it, so that it outlives
    // them.
    std::vector<std::string> calls;
    Engine::WebOperation kept =
        Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/1")),
                                [&](const Engine::WebResult& r) { calls.push_back("kept " + r.text); });
    Engine::WebOperation aborted =
        Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/2")),
                                [&](const Engine::WebResult&) { calls.push_back("aborted"); });
    // An owner gone before the reply: its callback is dropped with it.
    std::optional<Engine::WebOperation> owner =
        Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/3")),
                                [&](const Engine::WebResult&) { calls.push_back("owner"); });
    // A callback that destroys another operation completing in the same pump stops its callback too.
    std::optional<Engine::WebOperation> second;
    // The callback refers to an operation that is still empty here and is filled just below. That
    // works because callbacks wait for the pump, and because first is sent, and so called back,
    // before second.
    Engine::WebOperation first = Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/4")),
                                                         [&](const Engine::WebResult&) {
                                                             calls.push_back("first");
                                                             second.reset();
                                                         });
    second = Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/5")),
                                     [&](const Engine::WebResult&) { calls.push_back("second"); });
    // A callback that throws ends itself only.
    Engine::WebOperation throws =
        Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/bytes/6")),
                                [](const Engine::WebResult&) { throw std::runtime_error("boom"); });
    EXPECT_TRUE(calls.empty()) << "nothing is called back while sending";
    // All six count from the moment they are sent, before a frame has run.
    EXPECT_EQ(Engine::WebClient::InFlight(), 6u);
    // An abort takes effect at once: the count and the result are checked below without a step in
    // between.
    aborted.Abort();
    owner.reset();
    EXPECT_EQ(Engine::WebClient::InFlight(), 4u);
    EXPECT_TRUE(aborted.Result().isNetworkError);
    EXPECT_EQ(aborted.Result().error, "aborted");

    // One step is enough for the replies; the other two would bring to light a callback that came
    // late or ran twice.
    m_Host.Step(3);
    // Callbacks come in sending order. "second" is missing because "first" destroyed it in the
    // same pump.
    EXPECT_EQ(calls, (std::vector<std::string>{"kept b", "first"}));
    // The exception is logged and does not leave the pump.
    EXPECT_TRUE(m_Host.HasLog("boom"));
    EXPECT_EQ(Engine::WebClient::InFlight(), 0u);
}

// The address is taken by value so that the coroutine's frame owns it after the caller's temporary
// is gone; the journal is only pointed to and must outlive the routine. The operation also lives
// in that frame, so ending the routine destroys it and aborts the transfer.
Engine::Routine AwaitRequest(std::string url, std::vector<std::string>* journal) {
    Engine::WebOperation op = Engine::WebClient::Send(Engine::WebRequest::Get(std::move(url)));
    journal->push_back("sent@" + std::to_string(Engine::Time::FrameCount()));
    co_await op.Wait();
    journal->push_back(op.Result().text + "@" + std::to_string(Engine::Time::FrameCount()));
}

// The routine runs up to its first co_await inside StartCoroutine, hence "sent@0", and goes on in
// the next step with the reply.
TEST_F(WebClientTest, ARoutineResumesOnTheFrameAfterSendingAndItsRequestEndsWithIt) {
    std::vector<std::string> journal;
    Engine::GameObject& go = Engine::World::Get().CreateGameObject("Runner");
    Runner& runner = go.AddComponent<Runner>();
    // A reply that takes longer than a frame still lands on the next frame under the manual clock.
    runner.StartCoroutine(AwaitRequest(m_Echo.Url("/slow/80"), &journal));
    m_Host.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"sent@0", "slow@1"}));

    journal.clear();
    runner.StartCoroutine(AwaitRequest(m_Echo.Url("/slow/5000"), &journal));
    EXPECT_EQ(Engine::WebClient::InFlight(), 1u);
    // Destroying the object ends the routine, and with it the operation in its frame, while the
    // server still has most of 5000 ms to go.
    Engine::DestroyImmediate(&go);
    const auto start = Clock::now();
    m_Host.Step(2);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000))
        << "an aborted transfer is not waited for";
    EXPECT_EQ(Engine::WebClient::InFlight(), 0u);
    // The frame is 1 because one step ran earlier. No second entry may follow, as the routine is
    // gone before its reply.
    EXPECT_EQ(journal, (std::vector<std::string>{"sent@1"}));
}

// Unlike AwaitRequest it holds no operation, only the result that co_await hands back. It notes
// the text on success and the error otherwise, so one journal shows both outcomes.
Engine::Routine FetchRequest(std::string url, std::vector<std::string>* journal) {
    const Engine::WebRequest request = Engine::WebRequest::Get(std::move(url));
    const Engine::WebResult result = co_await Engine::WebClient::Fetch(request);
    journal->push_back((result.Succeeded() ? result.text : result.error) + "@" +
                       std::to_string(Engine::Time::FrameCount()));
}

TEST_F(WebClientTest, AFetchedRequestIsTheRoutinesOwnAndEndsWhenTheRoutineStops) {
    std::vector<std::string> journal;
    Engine::GameObject& go = Engine::World::Get().CreateGameObject("Runner");
    Runner& runner = go.AddComponent<Runner>();
    runner.StartCoroutine(FetchRequest(m_Echo.Url("/bytes/2"), &journal));
    runner.StartCoroutine(FetchRequest("ftp://127.0.0.1/", &journal));
    m_Host.Step();
    // A refused address needs no transfer, yet its routine also resumes on the next frame, in the
    // order the routines were started.
    EXPECT_EQ(journal, (std::vector<std::string>{"bb@1", "not an http or https address@1"}));

    journal.clear();
    Engine::RoutineId id = runner.StartCoroutine(FetchRequest(m_Echo.Url("/slow/5000"), &journal));
    EXPECT_EQ(Engine::WebClient::InFlight(), 1u);
    runner.StopCoroutine(id);
    EXPECT_EQ(Engine::WebClient::InFlight(), 0u) << "stopping the routine aborts its request at once";
    m_Host.Step(2);
    // Two more frames have passed without an entry, so the stopped routine was not resumed with an
    // abort either.
    EXPECT_TRUE(journal.empty());

    // A routine waiting on an operation that someone else aborts goes on with the abort.
    Engine::WebOperation op = Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/slow/5000")));
    // Takes pointers as parameters and captures nothing: a coroutine's parameters are kept in its
    // frame, while captures stay in the lambda object and would dangle if that went first.
    auto waiter = [](Engine::WebOperation* op, std::vector<std::string>* journal) -> Engine::Routine {
        co_await op->Wait();
        journal->push_back(op->Result().error + "@" + std::to_string(Engine::Time::FrameCount()));
    };
    runner.StartCoroutine(waiter(&op, &journal));
    op.Abort();
    m_Host.Step();
    // Frame 4 follows from the steps so far, 1 + 2 + 1. The abort came before the last step, and
    // the waiting routine resumed in it.
    EXPECT_EQ(journal, (std::vector<std::string>{"aborted@4"}));
}

TEST_F(WebClientTest, UnderTheRealClockThePumpNeverWaits) {
    Engine::Time::UseRealClock();
    // Restores the manual clock on each way out, including the early return of a failed ASSERT;
    // otherwise the tests that follow would run on real time.
    struct ManualAgain {
        ~ManualAgain() { Engine::Time::UseManualClock(); }
    } manualAgain;
    // The reply is held until the frames below are over: a pump that waited for it could end a
    // frame only at the timeout, with the request done.
    Engine::WebOperation op =
        Engine::WebClient::Send(Engine::WebRequest::Get(m_Echo.Url("/held")).SetLimits(Limits(30000)));
    // The server cannot answer before ReleaseHeld(), so a finished operation here could only have
    // ended through an error, which the message prints.
    for (int frame = 1; frame <= 5; ++frame) {
        Engine::World::Get().Frame();
        ASSERT_FALSE(op.IsDone()) << "frame " << frame << " waited for the reply: " << op.Result().error;
    }
    m_Echo.ReleaseHeld();
    // Shorter than the request's own limit of 30 s, so a reply that fails to arrive ends this loop
    // first and the checks below fail.
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!op.IsDone() && Clock::now() < until) {
        Engine::World::Get().Frame();
        // Gives the transfer time to progress between frames instead of spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(op.Result().Succeeded()) << op.Result().error;
    EXPECT_EQ(op.Result().text, "held");
}

TEST(WebUtility, EscapingAddressesAndExcerpts) {
    using Engine::WebUtility;
    // Query style: a space becomes a plus, so a literal plus must become %2B. EscapeDataString
    // below writes the space as %20 instead.
    EXPECT_EQ(WebUtility::EscapeURL("a b+c/d?e=f&g~h-i_j.k"), "a+b%2Bc%2Fd%3Fe%3Df%26g~h-i_j.k");
    EXPECT_EQ(WebUtility::EscapeDataString("a b+c"), "a%20b%2Bc");
    // Escaping goes byte by byte over UTF-8, so this one character gives two escapes.
    EXPECT_EQ(WebUtility::EscapeURL("é"), "%C3%A9");
    // Lower-case hex digits are accepted, and a malformed or cut-off escape is kept as it stands
    // rather than dropped.
    EXPECT_EQ(WebUtility::UnEscapeURL("a+b%2Bc%2fd%zz%4"), "a b+c/d%zz%4");
    EXPECT_EQ(WebUtility::UnEscapeURL(WebUtility::EscapeURL("x y\n%+é")), "x y\n%+é");
    // An empty value keeps its key and equals sign.
    EXPECT_EQ(WebUtility::EncodeForm({{"data[bundleId]", "com.x y"}, {"e", ""}}),
              "data%5BbundleId%5D=com.x+y&e=");

    // The scheme is matched without regard to case.
    for (const char* good : {"http://127.0.0.1:8790", "HTTPS://host/path?q=1"}) {
        EXPECT_TRUE(WebUtility::IsHttpUrl(good)) << good;
    }
    // Besides other schemes this covers a missing host, a space in the host, an address without a
    // scheme and one with a single slash.
    for (const char* bad : {"", "ftp://host", "file:///etc/passwd", "http://", "https:///x", "http://a b",
                            "javascript:alert(1)", "//host/x", "http:/host"}) {
        EXPECT_FALSE(WebUtility::IsHttpUrl(bad)) << bad;
    }
    // Exactly one slash ends up at the join, whether both sides bring one or neither does; the
    // slash at the end of the path stays.
    EXPECT_EQ(WebUtility::JoinUrl("http://h:1/", "/json/"), "http://h:1/json/");
    EXPECT_EQ(WebUtility::JoinUrl("http://h:1", "sheet"), "http://h:1/sheet");

    EXPECT_EQ(WebUtility::Excerpt("1600000000"), "1600000000 (10 bytes)");
    const std::string excerpt = WebUtility::Excerpt(std::string(1000, 'x'));
    // The text is cut at 200, while the size in brackets is that of the whole input.
    EXPECT_EQ(excerpt, std::string(200, 'x') + "... (1000 bytes)");
    // Cut on a character boundary: 199 ASCII characters, then a two-byte one that fits whole.
    const std::string utf8 = std::string(199, 'a') + "éé";
    // What is kept is 199 + 2 = 201 bytes, as a cut at byte 200 would split the character. The
    // total is counted in bytes as well: 199 + 2 + 2 = 203.
    EXPECT_EQ(WebUtility::Excerpt(utf8), std::string(199, 'a') + "é... (203 bytes)");
}

} // namespace
