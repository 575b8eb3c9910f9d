#include "data/DataComponents.h"

#include "data/DataController.h"
#include "engine/scene/ComponentRegistry.h"

namespace Tovik {

void RegisterDataComponents() {
    Engine::ComponentRegistry::Register<DataController>("DataController");
}

} // namespace Tovik
