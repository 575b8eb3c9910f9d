#include "framework/FrameworkRegistry.h"

#include "engine/ComponentRegistry.h"
#include "engine/EngineComponents.h"
#include "framework/BaseBehaviour.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "framework/StaticObjectsContainer.h"
#include "framework/Templates.h"

namespace Tovik {

void RegisterFrameworkComponents() {
    using Engine::ComponentRegistry;
    Engine::RegisterEngineComponents();
    ComponentRegistry::Register<EventController>("EventController");
    ComponentRegistry::Register<StaticObjectsContainer>("StaticObjectsContainer");
    ComponentRegistry::Register<ModuleController>("ModuleController");
    ComponentRegistry::Register<_EmptyController>("_EmptyController");
    ComponentRegistry::Register<_EmptyGroup>("_EmptyGroup");
}

void ResetFrameworkStatics() {
    EventController::ResetStatics();
    ModuleController::ResetStatics();
    Controllers::Clear();
    Pool::ClearAll();
    BaseBehaviour::ClearFindCache();
    CameraHelper::SetMainCam(nullptr);
}

} // namespace Tovik
