#pragma once
// The set-up of one outside SDK. Main thread only; the callback runs on the main thread.
#include <boost/describe/enum.hpp>
#include <cstdint>
#include <functional>

namespace Tovik {

BOOST_DEFINE_FIXED_ENUM_CLASS(SdkState, int32_t, NotInit, Initializing, Initialized, FailInit)

class ISetUpSdkService {
public:
    virtual ~ISetUpSdkService() = default;

    virtual void Init(std::function<void(bool)> callback) = 0;
    virtual SdkState GetState() = 0;
    virtual bool IsReady() = 0;
};

} // namespace Tovik
