#pragma once
// The lose screen: its retry button raises the end-of-level step once. Main thread only.
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "ui/ScreenUI.h"

#include <boost/describe.hpp>

namespace Tovik {

class ScreenLevelLose : public ScreenUI {
public:
    Engine::Ref<Engine::Button> btnRetry;

    void Start() override;

    BOOST_DESCRIBE_CLASS(ScreenLevelLose, (ScreenUI), (btnRetry), (), ())
};

} // namespace Tovik
