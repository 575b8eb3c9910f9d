/*
 * Makes the debug components known by name to the component registry and installs a finder that
 * hands the menu under a module holder to ModuleController. It also hooks the clearing of the
 * menu's static state to the engine context's reset.
 */
#include "debug/DebugComponents.h"

#include "debug/CheatCode.h"
#include "debug/CheatCodeController.h"
#include "debug/FpsDisplay.h"
#include "debug/LogViewer.h"
#include "debug/TestController.h"
#include "engine/core/Context.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "framework/ModuleController.h"

namespace Tovik {

void RegisterDebugComponents() {
    // A function-local static is initialised once, so calling this again adds no second hook.
    static const int s_ResetHook = Engine::Context::AddResetHook(&ResetDebugStatics);
    (void)s_ResetHook;
    ModuleController::AddModuleFinder([](ModuleController& holder) {
        // Both references are made from this one pointer, so the two always mean the same menu.
        auto* menu = holder.gameObject().GetComponentInChildren<_TovikModules::CheatCode>(true);
        ModuleController::SetCheatCode(Engine::Ref<_TovikModules::CheatCode>(menu),
                                       Engine::Ref<_TovikModules::IDebugMenu>(menu));
    });
    using Engine::ComponentRegistry;
    ComponentRegistry::Register<_TovikModules::CheatCode>("CheatCode");
    ComponentRegistry::Register<_TovikModules::LogViewer>("LogViewer");
    ComponentRegistry::Register<CheatCodeController>("CheatCodeController");
    ComponentRegistry::Register<TestController>("TestController");
    ComponentRegistry::Register<_TovikModules::FpsDisplay>("FpsDisplay");
}

void ResetDebugStatics() {
    _TovikModules::CheatCode::ResetStatics();
}

} // namespace Tovik
