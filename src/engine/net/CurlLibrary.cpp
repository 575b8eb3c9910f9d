#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace Engine {
namespace {

// The runtime package's name for the library this was built against (ABI 4 since 2006).
constexpr const char* SONAME = "libcurl.so.4";

struct Loaded {
    CurlLibrary api;
    std::string error;
    bool ok = false;
};

template <typename F>
bool Bind(void* handle, F& slot, const char* name, std::string& error) {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    if (!slot && error.empty()) {
        error = std::string(SONAME) + " has no " + name;
    }
    return slot != nullptr;
}

Loaded Load() {
    Loaded l;
    // Never closed: transfers and the global state live until the process ends.
    void* h = ::dlopen(SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = ::dlerror();
        l.error = "the web library cannot be loaded (" + std::string(why ? why : SONAME) + ")";
        return l;
    }
    CurlLibrary& a = l.api;
    std::string& e = l.error;
    bool ok = Bind(h, a.global_init, "curl_global_init", e);
    ok = Bind(h, a.easy_init, "curl_easy_init", e) && ok;
    ok = Bind(h, a.easy_setopt, "curl_easy_setopt", e) && ok;
    ok = Bind(h, a.easy_getinfo, "curl_easy_getinfo", e) && ok;
    ok = Bind(h, a.easy_perform, "curl_easy_perform", e) && ok;
    ok = Bind(h, a.easy_cleanup, "curl_easy_cleanup", e) && ok;
    ok = Bind(h, a.easy_strerror, "curl_easy_strerror", e) && ok;
    ok = Bind(h, a.multi_init, "curl_multi_init", e) && ok;
    ok = Bind(h, a.multi_setopt, "curl_multi_setopt", e) && ok;
    ok = Bind(h, a.multi_add_handle, "curl_multi_add_handle", e) && ok;
    ok = Bind(h, a.multi_remove_handle, "curl_multi_remove_handle", e) && ok;
    ok = Bind(h, a.multi_socket_action, "curl_multi_socket_action", e) && ok;
    ok = Bind(h, a.multi_info_read, "curl_multi_info_read", e) && ok;
    ok = Bind(h, a.multi_strerror, "curl_multi_strerror", e) && ok;
    ok = Bind(h, a.multi_cleanup, "curl_multi_cleanup", e) && ok;
    ok = Bind(h, a.slist_append, "curl_slist_append", e) && ok;
    ok = Bind(h, a.slist_free_all, "curl_slist_free_all", e) && ok;
    if (!ok) {
        return l;
    }
    if (const CURLcode code = a.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        l.error = std::string("the web library does not start: ") + a.easy_strerror(code);
        return l;
    }
    l.ok = true;
    return l;
}

} // namespace

const CurlLibrary* CurlLibrary::Get(std::string& error) {
    static const Loaded loaded = Load(); // thread-safe once
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace Engine
