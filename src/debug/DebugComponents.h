#pragma once
// The debug menu's component classes (the menu, its controller, the log viewer, the FPS display,
// the test controller), registered by name for scene files, and the menu's process-wide state.
// Main thread.
namespace Tovik {

// Also makes every new engine context start with the menu's statics cleared. Safe to call more
// than once.
void RegisterDebugComponents();

// Clears the menu's registered entries.
void ResetDebugStatics();

} // namespace Tovik
