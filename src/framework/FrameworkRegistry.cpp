#include "framework/FrameworkRegistry.h"

#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"

namespace Tovik {

void RegisterFrameworkComponents() { Engine::ComponentRegistry::Register<Engine::Camera>("Camera"); }

void ResetFrameworkStatics() {}

} // namespace Tovik
