/*
 * Forwards the two framework-wide calls to one function per area. The engine's own components are
 * registered before those of the framework folders, and a reset reaches the core, debug and
 * services statics.
 */
#include "kit/FrameworkRegistry.h"

#include "data/DataComponents.h"
#include "debug/DebugComponents.h"
#include "engine/scene/EngineComponents.h"
#include "framework/CoreComponents.h"
#include "game/GameComponents.h"
#include "services/ServicesComponents.h"
#include "ui/UiComponents.h"

namespace Tovik {

void RegisterFrameworkComponents() {
    Engine::RegisterEngineComponents();
    RegisterCoreComponents();
    RegisterDataComponents();
    RegisterServicesComponents();
    RegisterUiComponents();
    RegisterGameComponents();
    RegisterDebugComponents();
}

void ResetFrameworkStatics() {
    ResetCoreStatics();
    ResetDebugStatics();
    ResetServicesStatics();
}

} // namespace Tovik
