#pragma once
// The in-game screen: the level label and the restart, win and lose buttons, which raise the
// gameplay events. Never counts as pausing the game. Main thread only.
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "ui/ScreenUI.h"

#include <boost/describe.hpp>

namespace Tovik {

class ScreenInGame : public ScreenUI {
public:
    Engine::Ref<Engine::Text> txtLevel;
    Engine::Ref<Engine::Button> btnRestart;
    Engine::Ref<Engine::Button> btnLevelWin;
    Engine::Ref<Engine::Button> btnLevelLose;

    bool IS_PAUSE_GAME() const override { return false; }
    // The label reads "LEVEL " and the level in decimal.
    void SetLevel(int level);

    void Start() override;

    BOOST_DESCRIBE_CLASS(ScreenInGame, (ScreenUI), (txtLevel, btnRestart, btnLevelWin, btnLevelLose), (), ())
};

} // namespace Tovik
