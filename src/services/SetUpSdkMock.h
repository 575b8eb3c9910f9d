#pragma once
// The set-up of an SDK this build does not carry: it fails at once. Main thread only.
#include "services/ISetUpSdkService.h"

namespace Tovik {

class SetUpSdkMock final : public ISetUpSdkService {
public:
    void Init(std::function<void(bool)> callback) override {
        if (callback) {
            callback(false);
        }
    }
    SdkState GetState() override { return SdkState::FailInit; }
    bool IsReady() override { return false; }
};

} // namespace Tovik
