#pragma once
// The win screen: its next button raises the end-of-level step once. Main thread only.
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "ui/ScreenUI.h"

#include <boost/describe.hpp>

namespace Tovik {

class ScreenLevelWin : public ScreenUI {
public:
    Engine::Ref<Engine::Button> btnNext;

    void Start() override;

    BOOST_DESCRIBE_CLASS(ScreenLevelWin, (ScreenUI), (btnNext), (), ())
};

} // namespace Tovik
