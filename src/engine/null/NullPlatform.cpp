/*
 * Turns a raised quit signal into one Quit event, then clears it so it is reported once.
 */
#include "engine/null/NullPlatform.h"

#include "engine/core/QuitSignal.h"

namespace Engine {

void NullPlatform::PollEvents(InputEventQueue& events) {
    if (QuitSignal::Raised()) {
        QuitSignal::Clear();
        events.push_back(InputEvent::Of(InputEventType::Quit));
    }
}

} // namespace Engine
