/*
 * Registers the framework's components, clears its statics, then adds the event recorder for
 * scenes to use.
 */
#include "common/FrameworkHost.h"

#include "common/EventRecorder.h"
#include "engine/scene/ComponentRegistry.h"
#include "kit/FrameworkRegistry.h"

namespace TestSupport {

FrameworkHost::FrameworkHost() {
    Tovik::RegisterFrameworkComponents();
    Tovik::ResetFrameworkStatics();
    Engine::ComponentRegistry::Register<EventRecorder>("RaisedEvents");
}

} // namespace TestSupport
