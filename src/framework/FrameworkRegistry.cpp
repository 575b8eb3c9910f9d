/*
 * Registers a wider set of components than the core alone, adding the camera, services and data
 * classes, and clears the matching statics. Registering adds no reset hook here, so the clearing
 * runs when ResetFrameworkStatics is called.
 */
#include "framework/FrameworkRegistry.h"

#include "engine/Camera.h"
#include "data/DataController.h"
#include "engine/ComponentRegistry.h"
#include "framework/BaseBehaviour.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "framework/StaticObjectsContainer.h"
#include "framework/Templates.h"
#include "services/SaveLog.h"
#include "services/ServicesController.h"

namespace Tovik {

// The strings are the names the classes are looked up by, so changing one breaks whatever still
// uses the old name.
void RegisterFrameworkComponents() {
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<Engine::Camera>("Camera");
    ComponentRegistry::Register<EventController>("EventController");
    ComponentRegistry::Register<StaticObjectsContainer>("StaticObjectsContainer");
    ComponentRegistry::Register<ModuleController>("ModuleController");
    ComponentRegistry::Register<_EmptyController>("_EmptyController");
    ComponentRegistry::Register<_EmptyGroup>("_EmptyGroup");
    ComponentRegistry::Register<ServicesController>("ServicesController");
    ComponentRegistry::Register<DataController>("DataController");
}

// Does the same clearing as ResetCoreStatics and then resets the save log as well; a new core
// static has to be added to both.
void ResetFrameworkStatics() {
    EventController::ResetStatics();
    ModuleController::ResetStatics();
    Controllers::Clear();
    Pool::ClearAll();
    BaseBehaviour::ClearFindCache();
    CameraHelper::SetMainCam(nullptr);
    SaveLog::Reset();
}

} // namespace Tovik
