#pragma once
// SDL2_image, mapped into the process when a picture file is first read or a screenshot first
// written rather than at start: its codecs' libraries cost the loader more than a start that
// draws no picture file can afford.
#include <SDL_image.h>

#include <string>

namespace Engine {

struct SdlImageLibrary {
    decltype(&::IMG_Load) load = nullptr;
    decltype(&::IMG_SavePNG_RW) savePngRw = nullptr;

    // Its errors are SDL's (SDL_GetError). Loads the library once per process, from any thread; nullptr when it cannot be loaded, with
    // the reason in `error`.
    static const SdlImageLibrary* Get(std::string& error);
};

} // namespace Engine
