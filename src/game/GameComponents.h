#pragma once
// The level loop's component classes (the game controller, the game-play group), registered by
// name for scene files. Main thread; safe to call more than once.
namespace Tovik {

void RegisterGameComponents();

} // namespace Tovik
