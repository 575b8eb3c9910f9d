#include "game/GameComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/GameController.h"
#include "game/GamePlayGroup.h"

namespace Tovik {

void RegisterGameComponents() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<GamePlayGroup>("GamePlayGroup");
    ComponentRegistry::Register<GameController>("GameController");
}

} // namespace Tovik
