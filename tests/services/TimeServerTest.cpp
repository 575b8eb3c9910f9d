/*
 * Runs TimeServerModule against the fixture's server, one host step at a time, and checks the
 * ordering rules of CompareVersion on plain strings. A typical test picks a check type, sends a
 * request with a recording callback, steps the host so that the reply can arrive, then compares
 * three witnesses: the recorded answers, the number of requests the server counted and the host's
 * log. The answers pile up in one vector per test, so comparing the whole vector also shows that a
 * callback ran exactly once.
 */
#include "common/OnlineFixture.h"

#include "engine/time/Time.h"
#include "services/online/CompareVersion.h"
#include "services/online/TimeServerModule.h"

#include <memory>
#include <optional>

namespace {

using OnlineTest::OnlineFixture;
using Tovik::DateTime;
using Tovik::DateTimeKind;
using Tovik::TimeCheckType;
using Tovik::TimeServerModule;

constexpr int64_t SEPT_2020 = 1600000000; // 2020-09-13 12:26:40 UTC

// Gives each test a server that already holds a known time and a new module on the fixture's
// runner. The server's time is only a starting value: a test that needs another reply sets it
// again before it asks.
class TimeServerTest : public OnlineFixture {
protected:
    TimeServerTest() {
        m_Server->SetTime(SEPT_2020);
        m_Module = std::make_unique<TimeServerModule>(*m_Runner, m_Json);
    }

    // The callback's answers, in order.
    std::function<void(bool)> Recorder() {
        // The lambda holds the fixture's pointer, not a copy of the vector, so several recorders
        // in one test write to the same list.
        return [this](bool ok) {
            m_Answers.push_back(ok);
        };
    }

    // Declared before m_Module and therefore destroyed after it, so the vector outlives the module
    // whose callbacks write to it.
    std::vector<bool> m_Answers;
    std::unique_ptr<TimeServerModule> m_Module;
};

TEST_F(TimeServerTest, CheckModesDecideWhetherToAskAndWhatAFailureReports) {
    // Read once and compared for exact equality after frames have been stepped, so these checks
    // rely on DateTime::Now() giving the same value for the whole test.
    const DateTime deviceNow = DateTime::Now();
    struct Case {
        const char* what;
        TimeCheckType mode;
        bool reachable;
        // What the callback is told, which is not the same as having a time: in Mix mode an
        // unreachable server still gives true while haveTime is false.
        bool answer;
        bool haveTime;
        // Counted at the fixture's server. An attempt that goes to the refusing address is
        // therefore 0, although the module did try.
        int requests;
    };
    const Case cases[] = {
        {"offline never asks", TimeCheckType::AllOffline, true, true, false, 0},
        {"online, answered", TimeCheckType::AllOnline, true, true, true, 1},
        {"online, unreachable", TimeCheckType::AllOnline, false, false, false, 0},
        {"mix, answered", TimeCheckType::Mix, true, true, true, 1},
        {"mix, unreachable, still told success", TimeCheckType::Mix, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new module for each case, so that neither a time held from an answered case nor a
        // changed address carries over into the next one.
        TimeServerModule module(*m_Runner, m_Json);
        if (!c.reachable) {
            module.SetServerURL(TestSupport::RefusingUrl());
        }
        module.SetCheckType(c.mode);
        // The server's count runs on through the loop, so only the difference belongs to this
        // case: "mix, answered" starts at 1 and ends at 2.
        const int before = Requests(TimeServerModule::REQUEST_PATH);
        m_Answers.clear();
        module.RequestTimeNow(Recorder());
        // Checked before any step: offline mode answers inside RequestTimeNow itself. The same
        // check after the steps below then proves that no second answer follows.
        if (c.mode == TimeCheckType::AllOffline) {
            EXPECT_EQ(m_Answers, std::vector<bool>{true}) << "answered during the call";
        }
        m_Host.Step(2);
        EXPECT_EQ(m_Answers, std::vector<bool>{c.answer});
        EXPECT_EQ(module.IsHaveTimeNow(), c.haveTime);
        EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH) - before, c.requests);
        if (c.haveTime) {
            EXPECT_EQ(module.GetTimeNow(), DateTime(2020, 9, 13, 12, 26, 40, 0, DateTimeKind::Utc));
            EXPECT_EQ(module.GetTimeNow().Kind(), DateTimeKind::Utc);
            // 12:26:40 UTC becomes 14:26:40, so the expected value needs a local time zone that is
            // two hours ahead of UTC on that date.
            EXPECT_EQ(module.GetTimeNowToLocal(), DateTime(2020, 9, 13, 14, 26, 40));
            EXPECT_EQ(module.GetTimeNowToLocal().Kind(), DateTimeKind::Local);
        } else {
            // The device's local time, which describes itself as local.
            EXPECT_EQ(module.GetTimeNow(), deviceNow);
            EXPECT_EQ(module.GetTimeNow().Kind(), DateTimeKind::Local);
            EXPECT_EQ(module.GetTimeNowToLocal(), deviceNow);
        }
    }
}

TEST_F(TimeServerTest, AnAnswerLogsItsLinesAndANewRequestForgetsIt) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    m_Module->RequestTimeNow(Recorder());
    m_Host.Step();
    ASSERT_EQ(m_Answers, std::vector<bool>{true});
    EXPECT_TRUE(m_Host.HasLog("time run:0.016666668"));
    // The byte count is the length of the reply text: 1600000000 has ten digits.
    EXPECT_TRUE(m_Host.HasLog("TimeServer: 1600000000 (10 bytes)"));
    EXPECT_TRUE(m_Host.HasLog("Time Server now:09/13/2020 12:26:40"));
    EXPECT_TRUE(m_Host.HasLog("Time Server to Local now:09/13/2020 14:26:40"));

    // An offline request clears the held answer, though it asks nobody.
    m_Module->SetCheckType(TimeCheckType::AllOffline);
    // The earlier answer is still held at this point, so the two checks below would fail if the
    // offline path returned without clearing it.
    m_Module->RequestTimeNow(Recorder());
    EXPECT_FALSE(m_Module->IsHaveTimeNow());
    EXPECT_EQ(m_Module->GetTimeNow(), DateTime::Now());
}

TEST_F(TimeServerTest, RepliesReadAsUnixSecondsWithinTheDateRange) {
    struct Case {
        const char* text;
        // Empty when ParseReply must refuse the text.
        std::optional<DateTime> utc;
    };
    // Blanks around the number and a single sign are accepted, and both ends of the range are
    // inclusive: 253402300799 is the last second of year 9999 and one more is refused, just as
    // -62135596800 is the first second of year 1 and one less is refused. 9223372036854775807
    // still fits in 64 bits, so only the range check can stop it, while 99999999999999999999
    // already fails as a number.
    const Case cases[] = {
        {" \t1600000000 \r\n", DateTime(2020, 9, 13, 12, 26, 40, 0, DateTimeKind::Utc)},
        {"+1600000000", DateTime(2020, 9, 13, 12, 26, 40, 0, DateTimeKind::Utc)},
        {"-86400", DateTime(1969, 12, 31, 0, 0, 0, 0, DateTimeKind::Utc)},
        {"0", DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)},
        {"253402300799", DateTime(9999, 12, 31, 23, 59, 59, 0, DateTimeKind::Utc)},
        {"-62135596800", DateTime(1, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc)},
        // Outside the date-time range, or past 64 bits: refused, not wrapped.
        {"253402300800", std::nullopt},
        {"-62135596801", std::nullopt},
        {"9223372036854775807", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"16000x", std::nullopt},
        {"1.5", std::nullopt},
        {"+-1", std::nullopt},
        {"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeServerModule::ParseReply(c.text), c.utc);
    }

    // Through the module: an out-of-range answer is the Part's parse failure.
    m_Server->SetTime(253402300800);
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    m_Module->RequestTimeNow(Recorder());
    m_Host.Step();
    // The server did reply, but AllOnline reports a reply it can't use as a failure.
    EXPECT_EQ(m_Answers, std::vector<bool>{false});
    EXPECT_TRUE(m_Host.HasLog("error to long"));
    EXPECT_FALSE(m_Module->IsHaveTimeNow());
}

// Covers the busy state: while one request is pending another is dropped without an answer, and
// the state has to be released even when the pending request's callback throws.
TEST_F(TimeServerTest, ARequestInFlightDropsTheNextAndAThrowingCallbackDoesNotKeepIt) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    int second = 0;
    // The exception is thrown during a later step, not here. It ends up in the log as a failed
    // routine and does not reach the test.
    m_Module->RequestTimeNow([](bool) { throw std::runtime_error("callback failed"); });
    m_Module->RequestTimeNow([&](bool) { ++second; });
    EXPECT_TRUE(m_Module->IsRequesting());
    m_Host.Step(2);
    EXPECT_EQ(second, 0) << "the dropped call's callback is never called";
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 1);
    EXPECT_TRUE(m_Host.HasLog("Routine failed: callback failed"));
    EXPECT_FALSE(m_Module->IsRequesting());

    // Proves the release in practice: had the module stayed busy, this request would be dropped,
    // the answers would stay empty and the count would stay at 1.
    m_Module->RequestTimeNow(Recorder());
    m_Host.Step();
    EXPECT_EQ(m_Answers, std::vector<bool>{true});
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 2);
}

TEST_F(TimeServerTest, ACallbackMayAskAgainAndARunnerStoppedMidRequestFreesTheModule) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    int asked = 0;
    // The function captures itself by reference, so it must stay alive until the last request of
    // the chain has called back. Asking from inside the callback works only if the module is no
    // longer busy by then; otherwise the request would be dropped and asked would stop at 1.
    std::function<void(bool)> again = [&](bool) {
        if (++asked < 3) {
            m_Module->RequestTimeNow(again);
        }
    };
    m_Module->RequestTimeNow(again);
    // The callback asks again at counts 1 and 2 and stops at 3, which gives three requests in all.
    m_Host.Step(4);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 3);

    m_Module->RequestTimeNow(Recorder());
    // Deactivated before any step, so the request is still pending. The module must be free at
    // once, and switching the object back on must not resume the old request.
    m_RunnerObject->SetActive(false);
    EXPECT_FALSE(m_Module->IsRequesting());
    m_RunnerObject->SetActive(true);
    m_Host.Step(2);
    EXPECT_TRUE(m_Answers.empty()) << "a stopped request never calls back";
    m_Module->RequestTimeNow(Recorder());
    m_Host.Step();
    EXPECT_EQ(m_Answers, std::vector<bool>{true});
}

TEST_F(TimeServerTest, TheAutomaticRequestRunsOnRealTimeFromTheNextFrame) {
    // Stops scaled time, so the interval below can only run out if it is measured in real time.
    // The scale is global, which is why the test puts it back to 1 at its end.
    Engine::Time::SetTimeScale(0);
    m_Module->SetCheckType(TimeCheckType::Mix);
    m_Module->RequestTimeAuto(60, Recorder());
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 0) << "not during the call";
    m_Host.Step();
    EXPECT_EQ(m_Module->IsRequesting() ? 1 : 0, 1) << "asked on the next frame";
    m_Host.Step();
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 1);
    // 59.8 falls short of the interval of 60, so the count stays at 1. The 0.3 that follows brings
    // the total to 60.1 and the second request goes out.
    m_Host.AdvanceTime(59.8, 0.1);
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 1);
    m_Host.AdvanceTime(0.3, 0.1);
    m_Host.Step();
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 2);
    m_Host.AdvanceTime(60, 0.5);
    m_Host.Step();
    EXPECT_EQ(Requests(TimeServerModule::REQUEST_PATH), 3);
    EXPECT_EQ(m_Answers, (std::vector<bool>{true, true, true}));
    Engine::Time::SetTimeScale(1);
}

TEST_F(TimeServerTest, ARequestAtRealTimeZeroCountsAsMade) {
    // The case exists only while the clock reads exactly 0, so the test stops here if time has
    // already moved.
    ASSERT_EQ(Engine::Time::RealtimeSinceStartup(), 0.0);
    m_Module->SetCheckType(TimeCheckType::AllOffline);
    m_Module->RequestTimeNow(Recorder());
    m_Module->RequestTimeAuto(60, Recorder());
    // A module that took a last-request time of 0 to mean "not asked yet" would ask again here,
    // and since offline requests answer at once, each repeat would add to the answers.
    m_Host.Step(30);
    EXPECT_EQ(m_Answers.size(), 1u) << "the request at time 0 is not repeated every frame";
}

TEST_F(TimeServerTest, OnlyHttpAddressesAreTaken) {
    const std::string builtIn = m_Module->serverURL;
    EXPECT_EQ(builtIn, m_Server.Url(TimeServerModule::REQUEST_PATH));
    // The last entry has a host, a port and a path but no scheme, and that alone is enough to
    // refuse it.
    for (const char* bad : {"ftp://127.0.0.1/time", "file:///etc/passwd", "", "127.0.0.1:8790/helper"}) {
        SCOPED_TRACE(bad);
        m_Module->SetServerURL(bad);
        EXPECT_EQ(m_Module->serverURL, builtIn);
    }
    // One line for each of the four refused addresses, the empty one included.
    EXPECT_EQ(m_Host.CountLog("Set server url: refused, not an http or https address; keeping " + builtIn),
              4);
    m_Module->SetServerURL("https://time.example/now");
    EXPECT_EQ(m_Module->serverURL, "https://time.example/now");
    EXPECT_TRUE(m_Host.HasLog("Set server url: https://time.example/now"));

    // A configured base address of another scheme is refused too, and nothing is sent.
    Engine::BuildSettings::Set(TimeServerModule::URL_SETTING, "gopher://127.0.0.1:70");
    // The setting is read when a module is built, so it has to be set before this line; m_Module
    // was built earlier and is not affected.
    TimeServerModule module(*m_Runner, m_Json);
    EXPECT_TRUE(
        m_Host.HasLog("build setting time_server.url is not an http or https address: set it to a base "
                      "address such as http://127.0.0.1:8790"));
    module.SetCheckType(TimeCheckType::AllOnline);
    module.RequestTimeNow(Recorder());
    m_Host.Step();
    EXPECT_EQ(m_Answers, std::vector<bool>{false});
    EXPECT_TRUE(m_Host.HasLog("Error get time server: not an http or https address"));
}

TEST(CompareVersion, ComparesTwoToFourNumbersFromTheLeft) {
    struct Case {
        const char* a;
        const char* b;
        int order; // -1 lower, 0 equal, 1 higher
    };
    // Parts compare as numbers, not as text: 1.10 is above 1.9, and 01.2 equals 1.2. When all
    // shared parts are equal the longer version is higher, even if the extra part is 0, so 1.2 is
    // below 1.2.0.
    const Case cases[] = {
        {"1.2", "1.2", 0},   {"1.2", "1.2.0", -1},        {"1.2.0", "1.2", 1},      {"1.10", "1.9", 1},
        {"2.0", "10.0", -1}, {"1.2.3.4", "1.2.3.4", 0},   {"1.2.3", "1.2.3.0", -1}, {"0.0", "0.0.0.0", -1},
        {"01.2", "1.2", 0},  {"1.2.3.5", "1.2.3.40", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareVersion::IsHigher(c.a, c.b), c.order > 0);
        EXPECT_EQ(CompareVersion::IsLower(c.a, c.b), c.order < 0);
        EXPECT_EQ(CompareVersion::IsEqual(c.a, c.b), c.order == 0);
        EXPECT_EQ(CompareVersion::IsHigherOrEqual(c.a, c.b), c.order >= 0);
        EXPECT_EQ(CompareVersion::IsLowerOrEqual(c.a, c.b), c.order <= 0);
    }
    for (const char* bad :
         {"1", "", "1.2.3.4.5", "1..2", "1.-2", "a.b", "1.2 ", " 1.2", "1.2.", "1.99999999999"}) {
        SCOPED_TRACE(bad);
        // The malformed text stands on the left here and on the right in the next check, so both
        // arguments have to be validated.
        EXPECT_THROW(CompareVersion::IsHigher(bad, "1.0"), std::invalid_argument);
        EXPECT_THROW(CompareVersion::IsEqual("1.0", bad), std::invalid_argument);
    }
}

} // namespace
