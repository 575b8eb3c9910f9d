#include "common/FrameworkHost.h"

#include "framework/FrameworkRegistry.h"

namespace TestSupport {

FrameworkHost::FrameworkHost() {
    Tovik::RegisterFrameworkComponents();
    Tovik::ResetFrameworkStatics();
}

} // namespace TestSupport
