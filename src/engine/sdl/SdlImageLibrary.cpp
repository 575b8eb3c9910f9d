#include "engine/sdl/SdlImageLibrary.h"

#include "engine/core/RuntimeLibrary.h"

namespace Engine {
namespace {

// The runtime package's name for the library this was built against.
constexpr const char* SONAME = "libSDL2_image-2.0.so.0";

struct Loaded {
    SdlImageLibrary api;
    std::string error;
};

Loaded Load() {
    Loaded l;
    RuntimeLibrary lib(SONAME, "the image library");
    lib.Bind(l.api.load, "IMG_Load");
    lib.Bind(l.api.savePngRw, "IMG_SavePNG_RW");
    l.error = lib.error();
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
