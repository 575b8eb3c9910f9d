#pragma once
// The interactive video title: a clip scrubbed with a knob inside the framework's level loop.
// Main thread.
namespace Tovik {

// Registers everything the title's scenes name: the engine's, the framework's and the video
// player's components, then the title's own (the knob, the video player's driver, the touch
// rotation, the screens preview). Safe to call more than once.
void RegisterVideoTitleComponents();

} // namespace Tovik
