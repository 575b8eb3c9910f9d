#pragma once
// The UI group: owns every screen under its object, registers them so code reaches a screen by
// its class, shows a screen with the hiding its settings ask for, and keeps the stack order, the
// focus and the gameplay state on the top shown screen. Pooled under its own type. Main thread
// only.
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>
#include <vector>

namespace Tovik {

class ScreenUI;
class ScreenInGame;
class ScreenLevelWin;
class ScreenLevelLose;

class UIGroup : public _BaseBehaviour, public IGroup {
public:
    Engine::Ref<Engine::Canvas> canvas;
    Engine::Ref<Engine::CanvasScaler> canvasScaler;
    Engine::Ref<Engine::EventSystem> eventSystem;
    Engine::Ref<Engine::RectTransform> bottomAds;
    Engine::Ref<Engine::Text> textHello;

    // The screen on top becomes the game's state. The level loop that keeps it lives above this
    // folder, so it supplies the setter when it registers; without one the screens just show.
    using GameStateSetter = void (*)(ScreenUI* screen);
    static void SetGameStateSetter(GameStateSetter setter);

    // Every screen on the group's object and below, switched-off ones too, depth first; built
    // on the first request and kept.
    const std::vector<Engine::Ref<ScreenUI>>& ListScreen();

    // The screen of that class from the pool; null, with an error line, when there is none.
    Engine::Ref<Tovik::ScreenInGame> ScreenInGame();
    Engine::Ref<Tovik::ScreenLevelWin> ScreenLevelWin();
    Engine::Ref<Tovik::ScreenLevelLose> ScreenLevelLose();

    void ShowScreen(ScreenUI* screen);
    void HideScreen(ScreenUI* screen, bool isUseEffect);
    void HideAllScreens();
    bool IsPauseGame();
    int CountScreenShowing();
    void LocateGroup() override;

    void Start() override;

    BOOST_DESCRIBE_CLASS(UIGroup, (), (canvas, canvasScaler, eventSystem, bottomAds, textHello), (), ())

private:
    template <typename T> Engine::Ref<T> ScreenOf(const char* name);
    void OnScreenShow(ScreenUI& screen);
    void OnScreenHideDone();
};

} // namespace Tovik
