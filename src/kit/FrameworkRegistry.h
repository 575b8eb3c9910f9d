#pragma once

namespace Tovik {

// Registers every framework and game component class with the engine's component registry,
// so scene files can name them. Safe to call more than once.
void RegisterFrameworkComponents();

// Clears the framework's process-wide state: registry, pool, caches, event controller statics.
void ResetFrameworkStatics();

} // namespace Tovik
