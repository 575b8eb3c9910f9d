/*
 * Registers the framework's own component classes by name and clears the state the core keeps in
 * statics. Registration hands the clearing function to the engine as a reset hook, which ties the
 * two together: whatever one engine context left behind is dropped before the next one uses it.
 */
#include "framework/CoreComponents.h"

#include "engine/core/Context.h"
#include "engine/scene/ComponentRegistry.h"
#include "framework/BaseBehaviour.h"
#include "framework/CameraHelper.h"
#include "framework/CommonButton.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "framework/StaticObjectsContainer.h"
#include "framework/Templates.h"

namespace Tovik {

void RegisterCoreComponents() {
    // A local static is initialised once, so repeated calls add the hook a single time, while the
    // registrations below run on each call.
    static const int s_ResetHook = Engine::Context::AddResetHook(&ResetCoreStatics);
    (void)s_ResetHook;
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<EventController>("EventController");
    ComponentRegistry::Register<StaticObjectsContainer>("StaticObjectsContainer");
    ComponentRegistry::Register<ModuleController>("ModuleController");
    ComponentRegistry::Register<_EmptyController>("_EmptyController");
    ComponentRegistry::Register<_EmptyGroup>("_EmptyGroup");
    ComponentRegistry::Register<CommonButton>("CommonButton");
}

void ResetCoreStatics() {
    EventController::ResetStatics();
    ModuleController::ResetStatics();
    Controllers::Clear();
    Pool::ClearAll();
    BaseBehaviour::ClearFindCache();
    CameraHelper::SetMainCam(nullptr);
}

} // namespace Tovik
