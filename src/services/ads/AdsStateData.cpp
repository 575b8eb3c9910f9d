#include "services/ads/AdsStateData.h"

#include "engine/core/Debug.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/replay/Replay.h"

namespace Tovik {

void AdsStateData::Reset() {
    isLoading = false;
    isLoaded = false;
    isWaitToShow = false;
}

void AdsStateData::SafeInvoke(AdsCallback callback, const AdsEventArgs& param) {
    // The shared instances live for the program; a copy keeps an outcome made on the spot.
    Engine::MainThreadDispatcher::Enqueue([callback = std::move(callback), param] {
        if (!callback) {
            return;
        }
        // The outcome as it reached the game: a replay hands the recorded one back.
        using Engine::Replay;
        const int64_t bits = (param.isSuccess ? 1 : 0) | (param.isSkip ? 2 : 0);
        const int64_t recorded = Replay::Int(Engine::ReplayChannel::AdOutcome, bits);
        AdsEventArgs outcome(recorded & 1, Replay::Text(Engine::ReplayChannel::AdOutcome, param.message),
                             (recorded & 2) != 0);
        callback(outcome);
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
