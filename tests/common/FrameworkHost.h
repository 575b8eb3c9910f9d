#pragma once
// A headless host with the framework's components registered and its statics cleared before
// and after each world.
#include "engine/play/HeadlessHost.h"

namespace TestSupport {

class FrameworkHost : public Engine::HeadlessHost {
public:
    FrameworkHost();
};

} // namespace TestSupport
