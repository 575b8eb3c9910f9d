/*
 * Makes the level loop's components creatable by name and links the UI group to the gameplay group
 * through a callback, which spares the UI group a direct call.
 */
#include "game/GameComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/GameController.h"
#include "game/GamePlayGroup.h"
#include "framework/Pool.h"
#include "ui/UIGroup.h"

namespace Tovik {

void RegisterGameComponents() {
    UIGroup::SetGameStateSetter([](ScreenUI* screen) {
        // Looked up on each call, so the setter can be installed before the group exists; until
        // then the screen is dropped.
        if (auto gamePlay = Pool::Get<GamePlayGroup>()) {
            gamePlay->SetGameState(screen);
        }
    });
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<GamePlayGroup>("GamePlayGroup");
    ComponentRegistry::Register<GameController>("GameController");
}

} // namespace Tovik
