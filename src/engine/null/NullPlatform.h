#pragma once
// The headless platform: no window and no input; a quit signal still ends the run. Main thread only.
#include "engine/input/Platform.h"

namespace Engine {

class NullPlatform : public IPlatform {
public:
    void PollEvents(InputEventQueue& events) override;
};

} // namespace Engine
