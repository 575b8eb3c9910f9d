#pragma once
// The SDL decoders for Graphics: PNG files through SDL2_image, text through SDL2_ttf with the
// DejaVu Sans Bold font of the fonts-dejavu-core package. Main thread only.
namespace Engine {

// Installs both for every world of the process; safe to call more than once.
void InstallSdlGraphics();

} // namespace Engine
