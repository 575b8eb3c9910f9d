#pragma once
// SDL2_ttf, mapped into the process when text is first set (or by a game's run on a worker,
// InstallSdlGraphics) rather than at start: with FreeType and HarfBuzz under it, its libraries
// cost the loader more before main than a title's whole start can spare.
#include <SDL_ttf.h>

#include <string>

namespace Engine {

struct SdlTtfLibrary {
    decltype(&::TTF_Init) init = nullptr;
    decltype(&::TTF_Quit) quit = nullptr;
    decltype(&::TTF_OpenFont) openFont = nullptr;
    decltype(&::TTF_CloseFont) closeFont = nullptr;
    decltype(&::TTF_SetFontSize) setFontSize = nullptr;
    decltype(&::TTF_SizeUTF8) sizeUtf8 = nullptr;
    decltype(&::TTF_RenderUTF8_Blended) renderUtf8Blended = nullptr;

    // Its errors are SDL's (SDL_GetError). Loads the library once per process, from any thread;
    // nullptr when it cannot be loaded, with the reason in `error`.
    static const SdlTtfLibrary* Get(std::string& error);
};

} // namespace Engine
