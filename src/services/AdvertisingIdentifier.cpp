/*
 * Answers an identifier request by requeuing a task on the main-thread dispatcher until the frame
 * counter has passed the frame of the request. The text then goes through the replay channel and
 * on to the callback.
 */
#include "services/AdvertisingIdentifier.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/replay/Replay.h"
#include "engine/time/Time.h"

#include <cstdint>
#include <memory>

namespace Tovik {

namespace {
// Queued again until a frame after the request has begun.
void AnswerAfter(int64_t requestFrame, std::shared_ptr<AdvertisingIdentifier::Answer> answer) {
    // The shared pointer lets each requeued task hold the same callback without copying it.
    Engine::MainThreadDispatcher::Enqueue([requestFrame, answer] {
        if (Engine::Time::FrameCount() <= requestFrame) {
            AnswerAfter(requestFrame, answer);
            return;
        }
        // Read before the callback is checked, so a request without a callback still uses the
        // replay channel.
        std::string id = Engine::Replay::Text(Engine::ReplayChannel::AdvertisingId,
                                              Engine::BuildSettings::GetOr("advertising.id", ""));
        if (!*answer) {
            return;
        }
        if (id.empty()) {
            (*answer)("", false, AdvertisingIdentifier::NOT_AVAILABLE);
        } else {
            (*answer)(id, true, "");
        }
    });
}
} // namespace

void AdvertisingIdentifier::Request(Answer answer) {
    AnswerAfter(Engine::Time::FrameCount(), std::make_shared<Answer>(std::move(answer)));
}

} // namespace Tovik
