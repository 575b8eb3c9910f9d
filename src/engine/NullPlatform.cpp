/*
 * Turns a raised quit signal into a posted world quit, and draws nothing.
 */
#include "engine/NullPlatform.h"

#include "engine/QuitSignal.h"

namespace Engine {

void NullPlatform::PollEvents(World& world) {
    if (QuitSignal::Raised()) {
        QuitSignal::Clear();
        world.PostQuit();
    }
}

void NullPlatform::Render(World&) {}

} // namespace Engine
