#pragma once
// A platform back end: the window (or none) and its events. Main thread only.
#include "engine/input/InputEvents.h"

#include <functional>

namespace Engine {

// Sees every native event (an SDL_Event* for the SDL back end) before the platform turns it into
// input events; the immediate GUI library reads its input here.
using RawEventHook = std::function<void(const void* nativeEvent)>;

class IPlatform {
public:
    virtual ~IPlatform() = default;
    // Appends what happened since the last call: input, pause/resume, quit (a quit signal too).
    virtual void PollEvents(InputEventQueue& events) = 0;
    virtual bool IsWindowed() const { return false; }

    void SetRawEventHook(RawEventHook hook) { m_RawHook = std::move(hook); }

protected:
    void CallRawHook(const void* nativeEvent) const {
        if (m_RawHook) {
            m_RawHook(nativeEvent);
        }
    }

private:
    RawEventHook m_RawHook;
};

} // namespace Engine
