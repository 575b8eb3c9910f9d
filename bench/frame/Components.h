#pragma once
// Components whose Update does nothing, compiled apart from the loops that call them, so both the
// frame and the floor reach them through the base class.
#include "engine/scene/Component.h"

namespace FrameBench {

class EmptyUpdate : public Engine::Component {
public:
    void Update() override;
};

} // namespace FrameBench
