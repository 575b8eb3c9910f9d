#pragma once
// SDL2_ttf, mapped into the process off the start's path: with FreeType and HarfBuzz under it,
// its libraries cost the loader more before main than a title's whole start can spare, and no
// text is measured before the first frame's layout.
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

    // Starts loading it on a worker, so that the mapping runs beside the scene's loading. The
    // loader's lock is held meanwhile: a thread the caller starts right after waits for it, so
    // call this after the start's own workers are under way.
    static void Preload();
    // Its errors are SDL's (SDL_GetError). Loads the library once per process (waiting for a
    // preload under way); nullptr when it cannot be loaded, with the reason in `error`.
    static const SdlTtfLibrary* Get(std::string& error);
};

} // namespace Engine
