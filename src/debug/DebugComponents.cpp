#include "debug/DebugComponents.h"

#include "debug/CheatCode.h"
#include "debug/CheatCodeController.h"
#include "debug/FpsDisplay.h"
#include "debug/LogViewer.h"
#include "debug/TestController.h"
#include "engine/core/Context.h"
#include "engine/scene/ComponentRegistry.h"

namespace Tovik {

void RegisterDebugComponents() {
    static const int s_ResetHook = Engine::Context::AddResetHook(&ResetDebugStatics);
    (void)s_ResetHook;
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
