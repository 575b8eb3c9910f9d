/*
 * Runs the online services against a local server that is told to fail in a chosen way, and checks
 * that they answer in time and keep a sensible state. A test sets a fault on one path, sends a
 * request, steps the host once and then reads the answers, the log and the module. A reply that
 * cannot be read is told apart from a failed transfer by its log line. The time module drops what
 * it held on a failure, while the location module keeps it.
 */
#include "common/OnlineFixture.h"

#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "services/online/TimeServerModule.h"
#include "services/online/UserLocationIP.h"
#include "tools/DevServer.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using OnlineTest::FAULT_KINDS;
using OnlineTest::OnlineFixture;

// The fixture bounds a transfer to 400 ms; a stalled one must end well within this.
constexpr auto NO_HANG = std::chrono::milliseconds(2500);

// Compares the start of the message alone, because the text after the prefix depends on the fault.
bool StartsWithLine(const Engine::HeadlessHost& host, std::string_view prefix) {
    for (const auto& line : host.Logs()) {
        if (line.message.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

class OnlineFaultsTest : public OnlineFixture {};

TEST_F(OnlineFaultsTest, TheTimeEndpointFailsEveryFaultAndHoldsNoAnswer) {
    Tovik::TimeServerModule module(*m_Runner, m_Json);
    module.SetCheckType(Tovik::TimeCheckType::AllOnline);
    for (const char* kind : FAULT_KINDS) {
        SCOPED_TRACE(kind);
        // An empty kind lets the request succeed. Every pass thus begins with a time already held,
        // and losing it can be seen afterwards.
        m_Server.Fault(Tovik::TimeServerModule::REQUEST_PATH, "");
        std::vector<bool> answers;
        module.RequestTimeNow([&](bool ok) { answers.push_back(ok); });
        m_Host.Step();
        ASSERT_TRUE(module.IsHaveTimeNow());

        m_Server.Fault(Tovik::TimeServerModule::REQUEST_PATH, kind);
        m_Host.ClearLogs();
        const auto start = Clock::now();
        module.RequestTimeNow([&](bool ok) { answers.push_back(ok); });
        m_Host.Step();
        EXPECT_LT(Clock::now() - start, NO_HANG);
        // One true from the good request and one false from the faulty one: the callback ran once
        // for each, neither left out nor repeated.
        EXPECT_EQ(answers, (std::vector<bool>{true, false}));
        EXPECT_FALSE(module.IsHaveTimeNow());
        // With no answer held, the module falls back to the local clock instead of the time it got
        // before the fault.
        EXPECT_EQ(module.GetTimeNow(), Tovik::DateTime::Now());
        // These two replies arrive whole and fail at reading, so the transfer error line does not
        // apply to them.
        const bool unreadable = std::string_view(kind) == "garbage" || std::string_view(kind) == "null";
        EXPECT_TRUE(unreadable ? m_Host.HasLog("error to long")
                               : StartsWithLine(m_Host, "Error get time server: "));
    }
}

TEST_F(OnlineFaultsTest, TheLocationEndpointFailsEveryFaultAndKeepsTheLastLocation) {
    Tovik::UserLocationIP location(*m_Runner, m_Json);
    m_Server->SetCountry("DE");
    location.RequestInfo([](bool) {});
    m_Host.Step();
    ASSERT_EQ(location.GetCountryCode(), "DE");
    // The server now has another country. If a faulty reply were taken over after all, the code
    // would change from DE to NO.
    m_Server->SetCountry("NO");
    for (const char* kind : FAULT_KINDS) {
        SCOPED_TRACE(kind);
        m_Server.Fault(Tovik::UserLocationIP::INFO_PATH, kind);
        m_Host.ClearLogs();
        std::vector<bool> answers;
        const auto start = Clock::now();
        location.RequestInfo([&](bool ok) { answers.push_back(ok); });
        m_Host.Step();
        EXPECT_LT(Clock::now() - start, NO_HANG);
        EXPECT_EQ(answers, std::vector<bool>{false});
        EXPECT_TRUE(location.IsHasInfo());
        EXPECT_EQ(location.GetCountryCode(), "DE");
        EXPECT_EQ(location.GetRegion(), "gdpr");
        const bool unreadable = std::string_view(kind) == "garbage" || std::string_view(kind) == "null";
        // The equality checks both ways: a failed transfer must log this line, and an unreadable
        // reply must not.
        EXPECT_EQ(StartsWithLine(m_Host, "Error get location info: "), !unreadable);
        for (const auto& line : m_Host.Logs()) {
            EXPECT_LE(line.message.size(), 400u) << "a reply reaches the log only as an excerpt";
        }
    }
}

TEST_F(OnlineFaultsTest, TheTrackingUploadIsBoundedUnderEveryFault) {
    const std::string url =
        Engine::WebUtility::EndpointFromSetting("tracking_analytics.url", "/sendAnalyticEvent.php");
    struct Case {
        const char* kind;
        bool network;
        bool http;
    };
    // The upload does not look at the reply's body, so garbage and null count as success. The 500
    // is an HTTP error alone; the 3000 ms stall runs past the 400 ms limit and, like the dropped
    // and the huge reply, ends as a network error.
    const Case cases[] = {
        {"", false, false},         {"500", false, true},  {"garbage", false, false}, {"null", false, false},
        {"slow:3000", true, false}, {"drop", true, false}, {"huge", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_Server.Fault(Tovik::DevServer::TRACKING_PATH, c.kind);
        const auto start = Clock::now();
        Engine::WebOperation op =
            Engine::WebClient::Send(Engine::WebRequest::PostForm(url, {{"data[eventName]", "att_allow"}}));
        m_Host.Step();
        EXPECT_LT(Clock::now() - start, NO_HANG);
        // The result is read just below, so an unfinished operation has to end the test here.
        ASSERT_TRUE(op.IsDone());
        EXPECT_EQ(op.Result().isNetworkError, c.network) << op.Result().error;
        EXPECT_EQ(op.Result().isHttpError, c.http) << op.Result().error;
    }
    // The form reached the server as fields.
    EXPECT_NE(m_Server->Records().front().find(R"("form":{"data[eventName]":"att_allow"})"),
              std::string::npos)
        << m_Server->Records().front();
}

} // namespace
