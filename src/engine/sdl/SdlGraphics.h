#pragma once
// The SDL decoders for Graphics: PNG files through SDL2_image, text through SDL2_ttf with the
// DejaVu Sans Bold font of the fonts-dejavu-core package. Main thread only.
namespace Engine {

// Installs both for every world of the process; safe to call more than once.
void InstallSdlGraphics();
// Installs them and starts the text library and its font on a worker, handed back when text is
// first measured or drawn. The worker holds the loader's lock while it maps the library: a
// thread_local with a destructor first used meanwhile waits for it.
void PreloadSdlText();

} // namespace Engine
