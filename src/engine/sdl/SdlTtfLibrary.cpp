#include "engine/sdl/SdlTtfLibrary.h"

#include <dlfcn.h>

namespace Engine {
namespace {

// The runtime package's name for the library this was built against.
constexpr const char* SONAME = "libSDL2_ttf-2.0.so.0";

struct Loaded {
    SdlTtfLibrary api;
    std::string error;
};

template <typename F>
void Bind(void* handle, F& slot, const char* name, std::string& error) {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    if (!slot && error.empty()) {
        error = std::string("the text library ") + SONAME + " has no " + name;
    }
}

Loaded Load() {
    Loaded l;
    // Never closed: fonts it opened may outlive any one caller.
    void* h = ::dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = ::dlerror();
        l.error = "the text library cannot be loaded (" + std::string(why ? why : SONAME) + ")";
        return l;
    }
    Bind(h, l.api.init, "TTF_Init", l.error);
    Bind(h, l.api.quit, "TTF_Quit", l.error);
    Bind(h, l.api.openFont, "TTF_OpenFont", l.error);
    Bind(h, l.api.closeFont, "TTF_CloseFont", l.error);
    Bind(h, l.api.setFontSize, "TTF_SetFontSize", l.error);
    Bind(h, l.api.sizeUtf8, "TTF_SizeUTF8", l.error);
    Bind(h, l.api.renderUtf8Blended, "TTF_RenderUTF8_Blended", l.error);
    return l;
}

} // namespace

const SdlTtfLibrary* SdlTtfLibrary::Get(std::string& error) {
    static const Loaded loaded = Load(); // thread-safe once
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace Engine
