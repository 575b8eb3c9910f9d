/*
 * Fetches Unix seconds over HTTP in a coroutine and keeps the parsed instant for the getters,
 * which fall back to the device clock while none is held. RequestTimeNow admits one request at a
 * time and hands it to RequestRoutine, which stores the result, leaves the in-flight state through
 * EndRequest and then calls back. RequestTimeAuto starts a loop that goes through the same
 * RequestTimeNow whenever the delay has passed. A serial number ties the in-flight state to the
 * request that owns it.
 */
#include "services/online/TimeServerModule.h"

#include "engine/core/Debug.h"
#include "engine/time/Time.h"
#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "engine/store/BuildSettings.h"

#include <charconv>

namespace Tovik {
namespace {

constexpr std::string_view DATE_TIME_TEXT = "MM/dd/yyyy HH:mm:ss";

// Narrowing to float gives the shortest text that reads back as the same float, such as 0.25,
// without the noise digits of a double.
std::string SecondsText(double seconds) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(seconds));
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(seconds);
}

const bool s_Rules = Engine::BuildSettings::Declare(TimeServerModule::URL_SETTING, Engine::SettingRule::HttpAddress());

} // namespace

std::string TimeServerModule::REQUEST_URL() {
    return Engine::WebUtility::EndpointFromSetting(URL_SETTING, REQUEST_PATH);
}

std::optional<DateTime> TimeServerModule::ParseReply(std::string_view text) {
    constexpr std::string_view white = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(white);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(white) - first + 1);
    // std::from_chars takes a minus but not a plus, so one plus is removed by hand. Without the
    // second sign check "+-5" would then read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) {
            return std::nullopt;
        }
    }
    int64_t seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Both conditions are needed: "12.5" parses as 12 but stops at the dot, short of the end,
    // while a number too large for 64 bits sets the error code.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Seconds whose instant falls outside the date-time range are refused, not wrapped.
    constexpr int64_t minSeconds = -DateTime::UNIX_EPOCH_TICKS / DateTime::TICKS_PER_SECOND;
    // The bounds are held in seconds so the check comes before the multiplication below, which
    // then stays within the tick range. The division drops a partial last second.
    constexpr int64_t maxSeconds =
        (DateTime::MAX_TICKS - DateTime::UNIX_EPOCH_TICKS) / DateTime::TICKS_PER_SECOND;
    if (seconds < minSeconds || seconds > maxSeconds) {
        return std::nullopt;
    }
    return DateTime(DateTime::UNIX_EPOCH_TICKS + seconds * DateTime::TICKS_PER_SECOND, DateTimeKind::Utc);
}

TimeServerModule::TimeServerModule(Engine::Component& runner, const IJsonService& json)
    : serverURL(REQUEST_URL()), m_RoutineRunner(&runner), m_Json(&json) {}

TimeServerModule::~TimeServerModule() {
    // The routines refer to this module: they end with it, and a request in flight is aborted.
    if (Engine::Component* runner = m_RoutineRunner.Get()) {
        // Stopping has to happen in the destructor body, while the members still exist, because
        // the InFlight guard of a request writes to them when its routine is destroyed.
        if (m_RequestRoutine) {
            runner->StopCoroutine(m_RequestRoutine);
        }
        for (Engine::RoutineId id : m_AutoRoutines) {
            runner->StopCoroutine(id);
        }
    }
}

void TimeServerModule::SetServerURL(const std::string& url) {
    if (!Engine::WebUtility::IsHttpUrl(url)) {
        Engine::Debug::LogError("Set server url: refused, not an http or https address; keeping " +
                                serverURL);
        return;
    }
    serverURL = url;
    Engine::Debug::Log("Set server url: " + url);
}

DateTime TimeServerModule::GetTimeNow() const {
    // The held answer is a fixed instant that does not advance; it stays the same until another
    // request begins.
    return m_IsHaveServerResult ? m_Now : DateTime::Now();
}

DateTime TimeServerModule::GetTimeNowToLocal() const {
    return m_IsHaveServerResult ? m_NowToLocal : DateTime::Now();
}

void TimeServerModule::RequestTimeNow(std::function<void(bool)> callback) {
    if (m_IsRequesting) {
        return;
    }
    m_LastRequestTime = Engine::Time::RealtimeSinceStartup();
    m_HasRequested = true;
    // The earlier answer is dropped as soon as a request begins, even in AllOffline mode, so the
    // getters use the device clock until a new reply is parsed.
    m_IsHaveServerResult = false;
    // The mode is fixed for this request; a SetCheckType call made during the fetch affects only
    // later ones.
    const TimeCheckType mode = m_TimeCheckType;
    if (mode == TimeCheckType::AllOffline) {
        if (callback) {
            callback(true);
        }
        return;
    }
    Engine::Component* runner = m_RoutineRunner.Get();
    if (runner == nullptr) {
        Engine::Debug::LogError("Error get time server: the routine runner is gone");
        return;
    }
    const uint64_t serial = ++m_RequestSerial;
    m_IsRequesting = true;
    Engine::RoutineId id = runner->StartCoroutine(RequestRoutine(serial, mode, std::move(callback)));
    // The routine may already have ended inside StartCoroutine, and its callback may have begun
    // another. If request 5 did so and started 6, the serial is now 6 and the id of 5 must not
    // overwrite it.
    if (m_IsRequesting && m_RequestSerial == serial) {
        m_RequestRoutine = id;
        // A routine that could not start leaves nothing in flight.
        m_IsRequesting = static_cast<bool>(id);
    }
}

void TimeServerModule::EndRequest(uint64_t serial) {
    if (m_RequestSerial == serial) {
        m_IsRequesting = false;
        m_RequestRoutine = {};
    }
}

Engine::Routine TimeServerModule::RequestRoutine(uint64_t serial, TimeCheckType mode,
                                                 std::function<void(bool)> callback) {
    // A stopped routine (its runner gone or inactive) leaves nothing in flight either.
    struct InFlight {
        TimeServerModule* module;
        uint64_t serial;
        // On a normal finish this is the second EndRequest for the serial. It changes nothing if
        // the callback has started a newer request, since the serials then differ.
        ~InFlight() { module->EndRequest(serial); }
    } inFlight{this, serial};

    const double startTime = Engine::Time::GameTime();
    const Engine::WebRequest request = Engine::WebRequest::Get(serverURL);
    const Engine::WebResult reply = co_await Engine::WebClient::Fetch(request);
    Engine::Debug::Log("time run:" + SecondsText(Engine::Time::GameTime() - startTime));

    bool result = false;
    if (!reply.Succeeded()) {
        Engine::Debug::Log("Error get time server: " + reply.error);
    } else {
        Engine::Debug::Log("TimeServer: " + Engine::WebUtility::Excerpt(reply.text));
        if (std::optional<DateTime> utc = ParseReply(reply.text)) {
            m_Now = *utc;
            m_NowToLocal = utc->ToLocalTime();
            Engine::Debug::Log("Time Server now:" + m_Now.Format(DATE_TIME_TEXT));
            Engine::Debug::Log("Time Server to Local now:" + m_NowToLocal.Format(DATE_TIME_TEXT));
            m_IsHaveServerResult = true;
            result = true;
        } else {
            Engine::Debug::Log("error to long");
        }
    }
    // Out of flight before the callback: one that throws or asks again finds the module idle.
    EndRequest(serial);
    if (callback) {
        // AllOnline passes the real result on, while Mix reports true even after a failed fetch or
        // an unreadable reply.
        callback(result || mode != TimeCheckType::AllOnline);
    }
}

void TimeServerModule::RequestTimeAuto(float delayTime, std::function<void(bool)> callback) {
    // The delay is one shared field, so a later call also changes the pace of loops already
    // running, and each call that succeeds adds a further loop.
    m_TimeDelayRequest = delayTime;
    Engine::Component* runner = m_RoutineRunner.Get();
    if (runner == nullptr) {
        Engine::Debug::LogError("Error get time server: the routine runner is gone");
        return;
    }
    if (Engine::RoutineId id = runner->StartCoroutine(AutoRoutine(std::move(callback)))) {
        m_AutoRoutines.push_back(id);
    }
}

Engine::Routine TimeServerModule::AutoRoutine(std::function<void(bool)> callback) {
    for (;;) {
        co_await Engine::NextFrame{};
        // The delay counts from the start of the last request, manual ones included: with a delay
        // of 60 and a request begun at 100, the next goes out on the first frame at or after 160.
        if (!m_HasRequested || Engine::Time::RealtimeSinceStartup() - m_LastRequestTime >=
                                   static_cast<double>(m_TimeDelayRequest)) {
            // The callback is copied, not moved, since later rounds need it. A call made during a
            // request is ignored by RequestTimeNow and tried again next frame.
            RequestTimeNow(callback);
        }
    }
}

} // namespace Tovik
