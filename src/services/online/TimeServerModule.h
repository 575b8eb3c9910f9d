#pragma once
// The server's time from the game's time endpoint (a plain GET answering Unix seconds as text),
// kept as UTC and local time, with the device clock as the fallback. Main thread only.
#include "data/DateTime.h"
#include "data/IJsonService.h"
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "engine/time/Routine.h"
#include "services/online/ITimeServer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik {

class TimeServerModule : public ITimeServer {
public:
    // The endpoint's base address, a build setting; the module adds REQUEST_PATH.
    static constexpr std::string_view URL_SETTING = "time_server.url";
    static constexpr std::string_view REQUEST_PATH = "/helper/get_time_utc";

    // REQUEST_URL: the setting's base address and REQUEST_PATH; empty (requests then fail as
    // network errors) when the setting is not an http or https address.
    static std::string REQUEST_URL();

    // The Unix seconds of a reply: a 64-bit integer, white space around it and a sign allowed,
    // within the date-time range. Nothing for anything else.
    static std::optional<DateTime> ParseReply(std::string_view text);

    // `runner` runs the module's routines; both must outlive the module, or the runner may go
    // first (requests then end unanswered).
    TimeServerModule(Engine::Component& runner, const IJsonService& json);
    ~TimeServerModule() override;
    TimeServerModule(const TimeServerModule&) = delete;
    TimeServerModule& operator=(const TimeServerModule&) = delete;

    void SetCheckType(TimeCheckType checkType) override { m_TimeCheckType = checkType; }
    void RequestTimeAuto(float delayTime, std::function<void(bool)> callback) override;
    void RequestTimeNow(std::function<void(bool)> callback) override;
    bool IsHaveTimeNow() const override { return m_IsHaveServerResult; }
    DateTime GetTimeNowToLocal() const override;
    DateTime GetTimeNow() const override;
    void SetServerURL(const std::string& url) override;

    TimeCheckType CheckType() const { return m_TimeCheckType; }
    bool IsRequesting() const { return m_IsRequesting; }

    std::string serverURL;

private:
    Engine::Routine RequestRoutine(uint64_t serial, TimeCheckType mode, std::function<void(bool)> callback);
    Engine::Routine AutoRoutine(std::function<void(bool)> callback);
    void EndRequest(uint64_t serial);

    Engine::Ref<Engine::Component> m_RoutineRunner;
    bool m_IsHaveServerResult = false;
    DateTime m_NowToLocal;
    DateTime m_Now;
    // Given by the hub; no operation reads it.
    [[maybe_unused]] const IJsonService* m_Json;
    Engine::RoutineId m_RequestRoutine;
    // In flight from the call that starts a request until just before its callback; a serial
    // tells a finished request from the one its callback may have started.
    bool m_IsRequesting = false;
    uint64_t m_RequestSerial = 0;
    // Real seconds since start when the last request began; meaningful once m_HasRequested.
    double m_LastRequestTime = 0;
    bool m_HasRequested = false;
    float m_TimeDelayRequest = 0;
    TimeCheckType m_TimeCheckType = TimeCheckType::AllOffline;
    std::vector<Engine::RoutineId> m_AutoRoutines;
};

} // namespace Tovik
