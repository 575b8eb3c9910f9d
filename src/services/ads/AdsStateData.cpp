#include "services/ads/AdsStateData.h"

#include "engine/core/Debug.h"
#include "engine/core/MainThreadDispatcher.h"

namespace Tovik {

void AdsStateData::Reset() {
    isLoading = false;
    isLoaded = false;
    isWaitToShow = false;
}

void AdsStateData::SafeInvoke(AdsCallback callback, const AdsEventArgs& param) {
    // The shared instances live for the program; a copy keeps an outcome made on the spot.
    Engine::MainThreadDispatcher::Enqueue([callback = std::move(callback), param] {
        if (callback) {
            callback(param);
        }
    });
}

void AdsStateData::SafeInvoke(std::function<void()> callback) {
    Engine::MainThreadDispatcher::Enqueue([callback = std::move(callback)] {
        if (callback) {
            callback();
        }
    });
}

void AdsStateData::DebugLog(std::string_view s) {
    Engine::Debug::Log(s);
}

} // namespace Tovik
