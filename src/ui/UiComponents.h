#pragma once
// The framework's screens and popups (in-game, win, lose, the UI group and controller, confetti),
// registered by name for scene files. Main thread; safe to call more than once.
namespace Tovik {

void RegisterUiComponents();

} // namespace Tovik
