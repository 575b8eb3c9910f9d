#pragma once
// The headless back end: no window, no drawing; a quit signal still ends the run.
#include "engine/World.h"

namespace Engine {

class NullPlatform : public IPlatform {
public:
    void PollEvents(World& world) override;
    void Render(World& world) override;
};

} // namespace Engine
