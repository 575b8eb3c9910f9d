#pragma once
// Registers the video player's component class so scene files can name it. Safe to call more
// than once. Main thread.
namespace Engine {

void RegisterVideoComponents();

} // namespace Engine
