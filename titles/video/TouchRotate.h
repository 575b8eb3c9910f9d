#pragma once
// Cycles a set of background objects: every release of the primary pointer shows the next one
// and hides the rest. Main thread only.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"

#include <boost/describe.hpp>
#include <vector>

namespace Tovik {

class TouchRotate : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> _bg;
    int _tapCount = 0;

    void Start() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(TouchRotate, (), (_bg, _tapCount), (), ())
};

} // namespace Tovik
