#pragma once
// The social network SDK's set-up, over its local stand-in (SocialSdk). Main thread only; the
// callback runs on the main thread, at once when the SDK is already initialised.
#include "services/ISetUpSdkService.h"

#include <memory>

namespace Tovik {

class SetUpFacebookModule final : public ISetUpSdkService {
public:
    // A call while initialising or once initialised logs an error and never calls back.
    void Init(std::function<void(bool)> callback) override;
    SdkState GetState() override { return m_State; }
    bool IsReady() override;

private:
    SdkState m_State = SdkState::NotInit;
    // A completion that arrives after the module is gone does nothing.
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

} // namespace Tovik
