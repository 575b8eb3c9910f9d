/*
 * Coordinates the screens under one object. LocateGroup registers them in the pool, which the
 * typed getters read, and Start subscribes to their events. ShowScreen hides what must go and
 * shows the screen; its onShow then leads to OnScreenShow, which sets the order, the game state
 * and the focus. When a hide is done, OnScreenHideDone gives state and focus to the shown screen
 * with the highest order.
 */
#include "ui/UIGroup.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "framework/Pool.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"
#include "ui/ScreenUI.h"

namespace Tovik {
namespace {

// A registration, like the component registry's: kept for the process.
UIGroup::GameStateSetter& StateSetter() {
    static UIGroup::GameStateSetter setter = nullptr;
    return setter;
}

void SetGameState(ScreenUI* screen) {
    // Without a registered setter the state change is simply skipped.
    if (StateSetter()) {
        StateSetter()(screen);
    }
}

} // namespace

void UIGroup::SetGameStateSetter(GameStateSetter setter) {
    StateSetter() = setter;
}

const std::vector<Engine::Ref<ScreenUI>>& UIGroup::ListScreen() {
    auto list = SingleCreateIfNotExist<std::vector<Engine::Ref<ScreenUI>>>(
        [this] {
            std::vector<Engine::Ref<ScreenUI>> screens;
            // A screen added after the first request is not in the list. The loops over it test
            // each reference, as the list is kept while its screens may go.
            for (ScreenUI* s : gameObject().GetComponentsInChildren<ScreenUI>(true)) {
                screens.emplace_back(s);
            }
            return screens;
        },
        "ListScreen");
    return *list;
}

template <typename T> Engine::Ref<T> UIGroup::ScreenOf(const char* name) {
    // Finds nothing until LocateGroup has registered the screens.
    Engine::Ref<T> screen = Pool::Get<T>();
    if (!screen) {
        Engine::Debug::LogError("UIGroup " + gameObject().Path() + ": no " + name + " under the UI group");
    }
    return screen;
}

Engine::Ref<Tovik::ScreenInGame> UIGroup::ScreenInGame() {
    return ScreenOf<Tovik::ScreenInGame>("ScreenInGame");
}

Engine::Ref<Tovik::ScreenLevelWin> UIGroup::ScreenLevelWin() {
    return ScreenOf<Tovik::ScreenLevelWin>("ScreenLevelWin");
}

Engine::Ref<Tovik::ScreenLevelLose> UIGroup::ScreenLevelLose() {
    return ScreenOf<Tovik::ScreenLevelLose>("ScreenLevelLose");
}

void UIGroup::LocateGroup() {
    Pool::Set<UIGroup>(this);
    for (const auto& screen : ListScreen()) {
        if (screen) {
            screen->LocateScreen();
        }
    }
}

void UIGroup::Start() {
    for (const auto& screen : ListScreen()) {
        if (!screen) {
            continue;
        }
        // A screen shown before this runs gets no order and takes no focus from others through the
        // group.
        screen->onShow.AddListener([self = Engine::Ref<UIGroup>(this), screen] {
            if (self && screen) {
                self->OnScreenShow(*screen);
            }
        });
        screen->onHideDone.AddListener([self = Engine::Ref<UIGroup>(this)] {
            if (self) {
                self->OnScreenHideDone();
            }
        });
    }
}

void UIGroup::OnScreenShow(ScreenUI& screen) {
    // The screen already counts as shown, so the first one shown gets 1.
    screen.SetShowOrder(CountScreenShowing());
    SetGameState(&screen);
    // With two screens already up, the new one gets order 3 and the others lose focus but stay
    // shown.
    for (const auto& other : ListScreen()) {
        if (other && other.Get() != &screen && other->IsShow()) {
            other->LostFocus();
        }
    }
}

void UIGroup::OnScreenHideDone() {
    ScreenUI* top = nullptr;
    for (const auto& screen : ListScreen()) {
        // Of shown orders 1 and 3, the screen with 3 wins; on a tie the one earlier in the list
        // stays.
        if (screen && screen->IsShow() && (!top || screen->ShowOrder() > top->ShowOrder())) {
            top = screen.Get();
        }
    }
    // With nothing left on show, the game state keeps its last value.
    if (!top) {
        return;
    }
    SetGameState(top);
    top->HaveFocus();
}

void UIGroup::ShowScreen(ScreenUI* screen) {
    if (!screen) {
        return; // the getter that gave none has said so
    }
    if (screen->isHideAllOtherScreen) {
        // This includes the requested screen itself: if it was up, it is switched off first, so
        // Show runs in full instead of returning early.
        HideAllScreens();
    } else {
        // Hiding comes before showing because the order is a count: replacing the only shown
        // screen gives the new one 1, not 2.
        for (const auto& other : screen->listHideNoEffect) {
            if (other && other->IsShow()) {
                other->SetActive(false);
                other->SetShowOrder(0);
            }
        }
        for (const auto& other : screen->listHideHaveEffect) {
            if (other && other->IsShow()) {
                // IsShow turns false at once, so a screen still fading out no longer counts,
                // though its onHideDone may arrive after the new screen is up.
                other->Hide();
                other->SetShowOrder(0);
            }
        }
    }
    screen->Show();
}

void UIGroup::HideScreen(ScreenUI* screen, bool isUseEffect) {
    if (!screen || !screen->IsShow()) {
        return;
    }
    if (isUseEffect) {
        screen->Hide();
    } else {
        screen->SetActive(false);
    }
    // Reset after the hide; the search for a new top skips this screen by its flag, not by its
    // order.
    screen->SetShowOrder(0);
}

void UIGroup::HideAllScreens() {
    for (const auto& screen : ListScreen()) {
        if (screen && screen->IsShow()) {
            screen->SetActive(false);
            screen->SetShowOrder(0);
        }
    }
}

bool UIGroup::IsPauseGame() {
    for (const auto& screen : ListScreen()) {
        // One pausing screen is enough: the in-game screen alone gives false, and with a default
        // screen over it the result is true.
        if (screen && screen->IsShow() && screen->IS_PAUSE_GAME()) {
            return true;
        }
    }
    return false;
}

int UIGroup::CountScreenShowing() {
    int count = 0;
    for (const auto& screen : ListScreen()) {
        if (screen && screen->IsShow()) {
            ++count;
        }
    }
    return count;
}

} // namespace Tovik
