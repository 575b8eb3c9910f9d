#pragma once
// Everything the framework offers in one call: the engine's components and those of every framework
// folder (core, data, services, screens, level loop, debug menu). A title calls this and then
// registers its own. Main thread.
namespace Tovik {

// Registers the engine's and every framework folder's component classes, so scene files can name
// them, and has every new engine context start with the framework's statics cleared. Safe to call
// more than once.
void RegisterFrameworkComponents();

// Clears the framework's process-wide state: registry, pool, caches, event controller statics.
void ResetFrameworkStatics();

} // namespace Tovik
