/*
 * Simulates an SDK whose initialisation finishes later, and writes the events it receives to a
 * local file. Init settles the outcome and the delay, a worker thread waits out the delay, and the
 * completion it queues on the main-thread dispatcher sets the flags the other calls read. The
 * calls share one SdkState, whose generation counter tells a completion whether Reset has run
 * since it was started. ActivateApp and LogAppEvent drop what they are given until initialisation
 * has succeeded.
 */
#include "services/analytics/SocialSdk.h"

#include "services/LocalStandIn.h"

#include "data/JsonConvert.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/replay/Replay.h"
#include "engine/time/WallClock.h"
#include "services/ServiceFaults.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <thread>

namespace Tovik {
namespace {

// The worker never touches these fields; it only hands the completion to the dispatcher, which is
// why they carry no lock. When outcome or delay is set, it takes precedence over the build
// settings.
struct SdkState {
    bool initialized = false;
    bool initializing = false;
    std::string appId;
    std::optional<SocialSdkInitOutcome> outcome;
    std::optional<std::chrono::milliseconds> delay;
    // Bumped by Reset so that a completion queued before it does nothing.
    std::shared_ptr<std::atomic<int>> generation = std::make_shared<std::atomic<int>>(0);
    std::jthread worker;
    bool writeFailureLogged = false;
};

SdkState& State() {
    static SdkState state;
    return state;
}

// A run's stand-in state ends with its engine context: no worker of one test completes into the next.
const int s_ResetHook = Engine::Context::AddResetHook([] { SocialSdk::Reset(); });

const bool s_Rules =
    Engine::BuildSettings::Declare("social.init_outcome", Engine::SettingRule::OneOf({"succeed", "fail", "never"})) &&
    Engine::BuildSettings::Declare("social.init_delay_ms", Engine::SettingRule::WholeNumber(0, 600000));

SocialSdkInitOutcome ConfiguredOutcome() {
    std::string text = Engine::BuildSettings::GetOr("social.init_outcome", "succeed");
    if (text == "fail") {
        return SocialSdkInitOutcome::Fail;
    }
    if (text == "never") {
        return SocialSdkInitOutcome::Never;
    }
    if (text != "succeed") {
        Engine::Debug::LogWarning(
            "Social SDK: social.init_outcome must be succeed, fail or never; using succeed");
    }
    return SocialSdkInitOutcome::Succeed;
}

std::chrono::milliseconds ConfiguredDelay() {
    std::string text = Engine::BuildSettings::GetOr("social.init_delay_ms", "250");
    int ms = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be a number: "40" gives 40, while "40ms" stops at the m and falls back
    // to 250, as does an empty text.
    if (ec != std::errc{} || end != text.data() + text.size() || ms < 0) {
        Engine::Debug::LogWarning(
            "Social SDK: social.init_delay_ms is not a whole number of milliseconds; using 250");
        ms = 250;
    }
    return std::chrono::milliseconds{ms};
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void AppendLine(const std::string& line) {
    std::filesystem::path path = SocialSdk::EventFilePath();
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << '\n';
    // Flushing forces the buffered line out, so a failed write shows in the stream's state before
    // it is tested. The warning is then given once until Reset.
    out.flush();
    if (!out && !State().writeFailureLogged) {
        State().writeFailureLogged = true;
        Engine::Debug::LogWarning("Social SDK: cannot write the event file " + path.string());
    }
}

} // namespace

SocialSdkInitOptions SocialSdk::SettingsOptions() {
    SocialSdkInitOptions options;
    options.appId = Engine::BuildSettings::GetOr("social.app_id", "");
    options.clientToken = Engine::BuildSettings::GetOr("social.client_token", "");
    return options;
}

void SocialSdk::Init(const SocialSdkInitOptions& options, std::function<void()> onInitComplete) {
    SdkState& s = State();
    if (s.initializing) {
        Engine::Debug::LogWarning("Social SDK: Init called while initialising; ignored");
        return;
    }
    // Set before the initialised check, so a repeated Init still changes what AppId returns.
    s.appId = options.appId;
    auto generation = s.generation;
    // The ticket is the generation at the start. If it is 0 and Reset raises the counter to 1, the
    // completion finds 1 != 0 and leaves the new state alone.
    int ticket = generation->load();
    if (s.initialized) {
        // Queued rather than called directly, so the callback does not run inside Init here
        // either.
        Engine::MainThreadDispatcher::Enqueue([generation, ticket, done = std::move(onInitComplete)] {
            if (generation->load() == ticket && done) {
                done();
            }
        });
        return;
    }

    SocialSdkInitOutcome outcome = s.outcome ? *s.outcome : ConfiguredOutcome();
    // This fault overrides even an outcome given through SetInitOutcome.
    if (ServiceFaults::AnalyticsInitFails()) {
        outcome = SocialSdkInitOutcome::Fail;
    }
    bool ok = outcome == SocialSdkInitOutcome::Succeed;
    // Missing credentials turn success into a failure that still completes: the callback runs, but
    // the SDK stays uninitialised.
    if (ok && (IsBlank(options.appId) || IsBlank(options.clientToken))) {
        Engine::Debug::LogWarning(
            "Social SDK: no app id or client token; set social.app_id and social.client_token "
            "in assets/config/build.json");
        ok = false;
    }
    // Set before the Never exit, so such an initialisation stays under way and later Init calls
    // are ignored until Reset.
    s.initializing = true;
    if (outcome == SocialSdkInitOutcome::Never) {
        return;
    }
    std::chrono::milliseconds delay = s.delay ? *s.delay : ConfiguredDelay();
    auto complete = [generation, ticket, ok, done = std::move(onInitComplete)] {
        if (generation->load() != ticket) {
            return;
        }
        // Both flags are updated before done runs, so the callback sees the result and may call
        // Init again after a failure.
        State().initializing = false;
        // The stand-in's answer, as a real SDK's would be: an outside input of the run.
        State().initialized = Engine::Replay::Int(Engine::ReplayChannel::ServiceAnswer, ok ? 1 : 0) != 0;
        if (done) {
            done();
        }
    };
    // Assigning to a jthread joins the thread it held before. That one has already queued its
    // completion, since initializing would otherwise still be set and Init would have returned
    // early.
    s.worker = std::jthread([delay, complete = std::move(complete)](std::stop_token stop) mutable {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is always false, so a spurious wake-up goes back to waiting and the wait
        // returns false on timeout and on stop alike; stop_requested tells the two apart.
        if (wake.wait_for(lock, stop, delay, [] { return false; }) || stop.stop_requested()) {
            return;
        }
        Engine::MainThreadDispatcher::Enqueue(std::move(complete));
    });
}

bool SocialSdk::IsInitialized() {
    // A tester's fault: the SDK acts as one whose initialisation failed, so pushes are held back.
    return State().initialized && !ServiceFaults::AnalyticsInitFails();
}

std::string SocialSdk::AppId() {
    if (!State().appId.empty()) {
        return State().appId;
    }
    return Engine::BuildSettings::GetOr("social.app_id", "");
}

std::string_view SocialSdk::SdkVersion() {
    return "tovik-local-1.0";
}

void SocialSdk::ActivateApp() {
    if (!State().initialized) {
        Engine::Debug::LogWarning("Social SDK: ActivateApp before the SDK is initialised; ignored");
        return;
    }
    AppendLine(JsonConvert::Serialize(
        boost::json::object{{"time", LocalStandIn::UtcStamp()}, {"kind", "activate_app"}}));
}

void SocialSdk::LogAppEvent(std::string_view eventName, std::optional<float> valueToSum,
                            const AnalyticParams* parameters) {
    if (!State().initialized) {
        Engine::Debug::LogWarning("Social SDK: LogAppEvent before the SDK is initialised; dropped " +
                                  std::string(eventName));
        return;
    }
    boost::json::object line{{"time", LocalStandIn::UtcStamp()}, {"kind", "app_event"}, {"event", eventName}};
    // A missing value or map is written as null, so each app_event line has the same five keys and
    // a value of 0 stays distinct from no value.
    line["valueToSum"] = valueToSum ? JsonConvert::ToValue(*valueToSum) : boost::json::value(nullptr);
    line["params"] = parameters ? boost::json::value(*parameters) : boost::json::value(nullptr);
    AppendLine(JsonConvert::Serialize(line));
}

std::filesystem::path SocialSdk::EventFilePath() {
    return Engine::Application::PersistentDataPath() / EVENT_FILE_NAME;
}

void SocialSdk::SetInitOutcome(SocialSdkInitOutcome outcome) {
    State().outcome = outcome;
}

void SocialSdk::SetInitDelay(std::chrono::milliseconds delay) {
    State().delay = delay;
}

// Joining only ensures the completion is queued; the dispatcher must still be drained before
// IsInitialized can change. With no worker, or one already joined, it returns at once.
void SocialSdk::WaitForInitWorker() {
    if (State().worker.joinable()) {
        State().worker.join();
    }
}

void SocialSdk::Reset() {
    SdkState& s = State();
    if (s.worker.joinable()) {
        s.worker.request_stop();
        s.worker.join();
    }
    // Raised after the join, when the worker can queue nothing more, so a completion it managed to
    // queue holds an old ticket. The counter goes up and is not set back to 0, which could make an
    // old ticket match again.
    s.generation->fetch_add(1);
    s.initialized = false;
    s.initializing = false;
    s.appId.clear();
    s.outcome.reset();
    s.delay.reset();
    s.writeFailureLogged = false;
}

} // namespace Tovik
