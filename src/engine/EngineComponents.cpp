/*
 * Registers the engine's own component classes under the names that scene files use for them.
 */
#include "engine/EngineComponents.h"

#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/ParticleSystem.h"

namespace Engine {

void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
}

} // namespace Engine
