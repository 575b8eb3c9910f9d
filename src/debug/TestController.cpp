/*
 * Starts an endless tween on the hello text when the behaviour starts, then waits for the space
 * key in its update to reload scene 0. The other events it receives only matter for logging.
 */
#include "debug/TestController.h"

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/TweenManager.h"
#include "engine/gui/Gui.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "ui/UIGroup.h"

namespace Tovik {

void TestController::LocateController() {
    Controllers::Add<TestController>(this);
}

void TestController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) {
        Engine::Debug::Log("event none");
    }
}

void TestController::BehaviourStart() {
    Engine::Debug::Log("textHello");
    Engine::Ref<UIGroup> ui = UI();
    // Each step may come up empty, and the one test of rect below covers them all.
    Engine::Text* text = ui ? ui->textHello.Get() : nullptr;
    Engine::RectTransform* rect = text ? text->gameObject().GetComponent<Engine::RectTransform>() : nullptr;
    if (!rect) {
        Engine::Debug::LogWarning("TestController: the UI group has no hello text to move");
        return;
    }
    Engine::Ref<Engine::RectTransform> target(rect);
    const float start = rect->anchoredPosition.y;
    // From a start at y = 100 the text moves to -100 in two seconds and back again, without end.
    // The setter looks its target up at each step, so a destroyed rectangle is skipped, and the
    // link ties the tween to the rectangle.
    Engine::TweenManager::Current()
        .Float(start, start - 200, 2,
               [target](float y) {
                   if (Engine::RectTransform* r = target.Get()) {
                       r->anchoredPosition.y = y;
                   }
               })
        .SetLink(*rect)
        .SetLoops(-1, Engine::LoopType::Yoyo);
}

void TestController::BehaviourUpdate(float) {
    if (!Engine::Input::GetKeyDown(Engine::KeyCode::Space) || Engine::Gui::WantsKeyboard()) {
        return;
    }
    Engine::Debug::Log("Reload Scene");
    // Tweens are stopped before the load, so none goes on working on objects of the old scene.
    Engine::TweenManager::Current().KillAll();
    Engine::SceneManager::LoadScene(0);
}

} // namespace Tovik
