#pragma once
// Local stand-in for the social network's SDK that analytics talks to. It answers as the SDK
// would and appends every app event it is given to a JSON-lines file in the data folder, so a
// developer can see what would have been sent. Main thread only, except the initialisation
// delay, which runs on a worker and comes back through the main-thread dispatcher.
#include "services/analytics/AnalyticParams.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

struct SocialSdkInitOptions {
    std::string appId;
    std::string clientToken; // a secret: never logged, never written to the event file
    bool cookie = true;
    bool logging = true;
    bool status = true;
    bool xfbml = false;
    bool frictionlessRequests = true;
    std::string locale = "en_US";
};

// How a started initialisation ends: ready, failed (completion runs, not initialised), or never.
enum class SocialSdkInitOutcome { Succeed, Fail, Never };

class SocialSdk {
public:
    static constexpr std::string_view EVENT_FILE_NAME = "social_sdk_events.jsonl";

    // The SDK's own settings: app id and client token from the build settings "social.app_id"
    // and "social.client_token", the usual switches.
    static SocialSdkInitOptions SettingsOptions();

    // Starts the initialisation; onInitComplete runs on the main thread after a short real-time
    // delay (from ExecutePending of the dispatcher), whatever the outcome. A call while one is
    // under way is ignored with a warning; a call once initialised completes on the next drain.
    static void Init(const SocialSdkInitOptions& options, std::function<void()> onInitComplete);
    static bool IsInitialized();
    // The app id of the last Init, else the configured one.
    static std::string AppId();
    static std::string_view SdkVersion();

    static void ActivateApp();
    // valueToSum is written as given; parameters may be null.
    static void LogAppEvent(std::string_view eventName, std::optional<float> valueToSum,
                            const AnalyticParams* parameters);

    static std::filesystem::path EventFilePath();

    // Outcome and delay of the next Init. Defaults: build settings "social.init_outcome"
    // (succeed, fail or never) and "social.init_delay_ms" (250).
    static void SetInitOutcome(SocialSdkInitOutcome outcome);
    static void SetInitDelay(std::chrono::milliseconds delay);
    // Blocks until a started initialisation has handed its completion to the dispatcher.
    static void WaitForInitWorker();
    // Forgets everything (a pending completion is cancelled); tests call it between cases.
    static void Reset();
};

} // namespace Tovik
