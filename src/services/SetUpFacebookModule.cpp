#include "services/SetUpFacebookModule.h"

#include "engine/core/Debug.h"
#include "services/analytics/SocialSdk.h"

#include <memory>

namespace Tovik {

bool SetUpFacebookModule::IsReady() {
    return SocialSdk::IsInitialized();
}

void SetUpFacebookModule::Init(std::function<void(bool)> callback) {
    if (m_State == SdkState::Initialized) {
        Engine::Debug::LogError("Call Init Facebook but initialized");
        return;
    }
    if (m_State == SdkState::Initializing) {
        Engine::Debug::LogError("Call Init Facebook while initializing");
        return;
    }
    if (SocialSdk::IsInitialized()) {
        m_State = SdkState::Initialized;
        SocialSdk::ActivateApp();
        Engine::Debug::Log("Facebook init done");
        // Framework code runs on the main thread, so "at once" is right here.
        if (callback) {
            callback(true);
        }
        return;
    }
    m_State = SdkState::Initializing;
    SocialSdkInitOptions options = SocialSdk::SettingsOptions();
    // The completion comes through the dispatcher, on the main thread; the module lives as long
    // as the hub, which drains the dispatcher, so the completion finds it.
    std::weak_ptr<int> alive = m_Alive;
    SocialSdk::Init(options, [this, alive, callback = std::move(callback)] {
        if (alive.expired()) {
            return;
        }
        const bool ready = SocialSdk::IsInitialized();
        if (ready) {
            m_State = SdkState::Initialized;
            SocialSdk::ActivateApp();
            Engine::Debug::Log("Facebook init done");
        } else {
            m_State = SdkState::NotInit;
            Engine::Debug::LogError("Facebook init fail");
        }
        Engine::Debug::LogWarning("Facebook SDK Version: " + std::string(SocialSdk::SdkVersion()));
        std::string appId = SocialSdk::AppId();
        Engine::Debug::LogWarning(
            "Facebook AppID: " +
            (appId.find_first_not_of(" \t\r\n") == std::string::npos ? std::string("null") : appId));
        if (callback) {
            callback(ready);
        }
    });
}

} // namespace Tovik
