#include "data/DataComponents.h"

#include "data/DataController.h"
#include "data/SecurityLocalPrefs.h"
#include "engine/scene/ComponentRegistry.h"

namespace Tovik {

void RegisterDataComponents() {
    Engine::ComponentRegistry::Register<DataController>("DataController");
    // A title registers once its settings are in and before its scene loads: the secure store's
    // key derivation runs beside the scene's parsing rather than in its first read.
    SecurityLocalPrefs::DeriveKeysAhead();
}

} // namespace Tovik
