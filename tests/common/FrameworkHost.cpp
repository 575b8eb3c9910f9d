#include "common/FrameworkHost.h"

#include "framework/FrameworkRegistry.h"

namespace TestSupport {

FrameworkHost::FrameworkHost() {
    static const bool registered = [] {
        Engine::HeadlessHost::AddResetHook(&Tovik::ResetFrameworkStatics);
        return true;
    }();
    (void)registered;
    Tovik::RegisterFrameworkComponents();
    Tovik::ResetFrameworkStatics();
}

} // namespace TestSupport
