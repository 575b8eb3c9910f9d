/*
 * Fills a table of libcurl function pointers at run time and hands out one shared copy of it. The
 * first Get call runs Load, which binds every entry, checks them together and then starts libcurl.
 * The outcome, good or bad, is kept for the life of the process, so a failed load is not tried
 * again and each later call returns the same reason.
 */
#include "engine/net/CurlLibrary.h"

#include "engine/core/RuntimeLibrary.h"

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

Loaded Load() {
    Loaded l;
    RuntimeLibrary lib(SONAME, "the web library");
    CurlLibrary& a = l.api;
    lib.Bind(a.global_init, "curl_global_init");
    lib.Bind(a.easy_init, "curl_easy_init");
    lib.Bind(a.easy_setopt, "curl_easy_setopt");
    lib.Bind(a.easy_getinfo, "curl_easy_getinfo");
    lib.Bind(a.easy_perform, "curl_easy_perform");
    lib.Bind(a.easy_cleanup, "curl_easy_cleanup");
    lib.Bind(a.easy_strerror, "curl_easy_strerror");
    lib.Bind(a.multi_init, "curl_multi_init");
    lib.Bind(a.multi_setopt, "curl_multi_setopt");
    lib.Bind(a.multi_add_handle, "curl_multi_add_handle");
    lib.Bind(a.multi_remove_handle, "curl_multi_remove_handle");
    lib.Bind(a.multi_socket_action, "curl_multi_socket_action");
    lib.Bind(a.multi_info_read, "curl_multi_info_read");
    lib.Bind(a.multi_strerror, "curl_multi_strerror");
    lib.Bind(a.multi_cleanup, "curl_multi_cleanup");
    lib.Bind(a.slist_append, "curl_slist_append");
    lib.Bind(a.slist_free_all, "curl_slist_free_all");
    // Checked once after all the binds, so a single missing function rejects the whole table and
    // callers never need to test one pointer.
    if (!lib.ok()) {
        l.error = lib.error();
        return l;
    }
    // Must come before other libcurl use; running inside the one-time Load keeps threads from
    // starting it twice.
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
