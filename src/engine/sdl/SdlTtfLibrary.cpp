#include "engine/sdl/SdlTtfLibrary.h"

#include <dlfcn.h>
#include <future>
#include <mutex>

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

std::mutex s_Mutex;
// Destroyed at exit after the last wait on it: a preload no frame asked for is joined there.
std::shared_future<Loaded> s_Load;

std::shared_future<Loaded> Start(std::launch how) {
    std::lock_guard lock(s_Mutex);
    if (!s_Load.valid()) {
        s_Load = std::async(how, &Load).share();
    }
    return s_Load;
}

} // namespace

void SdlTtfLibrary::Preload() {
    Start(std::launch::async);
}

const SdlTtfLibrary* SdlTtfLibrary::Get(std::string& error) {
    static const Loaded loaded = Start(std::launch::deferred).get(); // thread-safe once
    if (!loaded.error.empty()) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace Engine
