/*
 * Binds component classes to string keys in the engine's registry, one call per class, with each
 * key spelled the same as its class.
 */
#include "ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "ui/BasePopup.h"
#include "ui/ConfettiGroup.h"
#include "ui/EffectUI.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"
#include "ui/ScreenUI.h"
#include "ui/UIController.h"
#include "ui/UIGroup.h"

namespace Tovik {

void RegisterUiComponents() {
    using Engine::ComponentRegistry;
    // The key is a literal of its own, so renaming a class does not change it, and scene files
    // holding the old key still match.
    ComponentRegistry::Register<EffectUI>("EffectUI");
    ComponentRegistry::Register<ScreenUI>("ScreenUI");
    ComponentRegistry::Register<BasePopup>("BasePopup");
    ComponentRegistry::Register<ScreenInGame>("ScreenInGame");
    ComponentRegistry::Register<ScreenLevelWin>("ScreenLevelWin");
    ComponentRegistry::Register<ScreenLevelLose>("ScreenLevelLose");
    ComponentRegistry::Register<UIGroup>("UIGroup");
    ComponentRegistry::Register<UIController>("UIController");
    ComponentRegistry::Register<ConfettiGroup>("ConfettiGroup");
}

} // namespace Tovik
