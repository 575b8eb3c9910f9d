#pragma once
// The outcome of a load or show. Only a success with isSkip false counts as fully watched.
// Immutable shared instances; callbacks receive them by reference, on the main thread.
#include <functional>
#include <string>

namespace Tovik {

class AdsEventArgs {
public:
    AdsEventArgs(bool isSuccess_, std::string message_)
        : message(std::move(message_)), isSuccess(isSuccess_) {}
    AdsEventArgs(bool isSuccess_, std::string message_, bool isSkip_)
        : message(std::move(message_)), isSuccess(isSuccess_), isSkip(isSkip_) {}

    std::string message;
    bool isSuccess = false;
    bool isSkip = true;

    static const AdsEventArgs FAIL;
    static const AdsEventArgs FAIL_NO_ID;
    static const AdsEventArgs FAIL_NOT_LOADED;
    static const AdsEventArgs DONE;
    static const AdsEventArgs DONE_SKIP;
    static const AdsEventArgs DONE_NO_SKIP;
};

using AdsCallback = std::function<void(const AdsEventArgs&)>;

} // namespace Tovik
