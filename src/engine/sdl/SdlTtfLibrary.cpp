/*
 * Binds the SDL2_ttf functions of SdlTtfLibrary by name at run time, and keeps both the filled
 * table and any error from binding it for the rest of the process.
 */
#include "engine/sdl/SdlTtfLibrary.h"

#include "engine/core/RuntimeLibrary.h"

namespace Engine {
namespace {

// The runtime package's name for the library this was built against.
constexpr const char* SONAME = "libSDL2_ttf-2.0.so.0";

struct Loaded {
    SdlTtfLibrary api;
    std::string error;
};

Loaded Load() {
    Loaded l;
    RuntimeLibrary lib(SONAME, "the text library");
    lib.Bind(l.api.init, "TTF_Init");
    lib.Bind(l.api.quit, "TTF_Quit");
    lib.Bind(l.api.openFont, "TTF_OpenFont");
    lib.Bind(l.api.closeFont, "TTF_CloseFont");
    lib.Bind(l.api.setFontSize, "TTF_SetFontSize");
    lib.Bind(l.api.sizeUtf8, "TTF_SizeUTF8");
    lib.Bind(l.api.renderUtf8Blended, "TTF_RenderUTF8_Blended");
    l.error = lib.error();
    return l;
}

} // namespace

// A failure is kept like a success: later calls report the same error without trying the library
// again.
const SdlTtfLibrary* SdlTtfLibrary::Get(std::string& error) {
    static const Loaded loaded = Load(); // thread-safe once
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace Engine
