#pragma once
// The framework core's component classes (event controller, module holder, containers, the common
// button), registered by name for scene files, and the core's process-wide state. Main thread.
namespace Tovik {

// Also makes every new engine context start with the core's statics cleared. Safe to call more
// than once.
void RegisterCoreComponents();

// Clears the registry, the pool, the find cache, the main camera and the event controller's statics.
void ResetCoreStatics();

} // namespace Tovik
