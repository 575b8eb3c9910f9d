#include "engine/sdl/SdlImageLibrary.h"

#include <dlfcn.h>

namespace Engine {
namespace {

// The runtime package's name for the library this was built against.
constexpr const char* SONAME = "libSDL2_image-2.0.so.0";

struct Loaded {
    SdlImageLibrary api;
    std::string error;
};

template <typename F>
void Bind(void* handle, F& slot, const char* name, std::string& error) {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    if (!slot && error.empty()) {
        error = std::string("the image library ") + SONAME + " has no " + name;
    }
}

Loaded Load() {
    Loaded l;
    // Never closed: surfaces it made may outlive any one caller.
    void* h = ::dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = ::dlerror();
        l.error = "the image library cannot be loaded (" + std::string(why ? why : SONAME) + ")";
        return l;
    }
    Bind(h, l.api.load, "IMG_Load", l.error);
    Bind(h, l.api.savePngRw, "IMG_SavePNG_RW", l.error);
    return l;
}

} // namespace

const SdlImageLibrary* SdlImageLibrary::Get(std::string& error) {
    static const Loaded loaded = Load(); // thread-safe once
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace Engine
