#pragma once
// What a network source keeps per placement, and the hand-off of its outcomes to the main
// thread. SafeInvoke is thread-safe; the callbacks run on the main thread, on a later drain
// of the main-thread dispatcher, never during the call.
#include "services/ads/AdsEventArgs.h"

#include <functional>
#include <string_view>

namespace Tovik {

class AdsStateData {
public:
    AdsCallback onLoad;
    AdsCallback onShow;
    std::function<void()> onClick;
    bool isLoading = false;
    bool isLoaded = false;
    bool isWaitToShow = false;

    // The flags only; the callbacks stay.
    void Reset();

    static void SafeInvoke(AdsCallback callback, const AdsEventArgs& param);
    static void SafeInvoke(std::function<void()> callback);
    static void DebugLog(std::string_view s);
};

} // namespace Tovik
