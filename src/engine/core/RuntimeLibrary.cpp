/*
 * Opens a library in the constructor and looks names up in it, keeping the first failure as the
 * error text.
 */
#include "engine/core/RuntimeLibrary.h"

#include <dlfcn.h>

namespace Engine {

// Both pointers are kept, not copied, so the strings must outlive the object.
RuntimeLibrary::RuntimeLibrary(const char* soname, const char* what) : m_Soname(soname), m_What(what) {
    m_Handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_Handle) {
        const char* why = ::dlerror();
        m_Error = std::string(what) + " cannot be loaded (" + (why ? why : soname) + ")";
    }
}

void* RuntimeLibrary::Symbol(const char* name) {
    if (!m_Handle) {
        return nullptr;
    }
    void* symbol = ::dlsym(m_Handle, name);
    // Later missing names leave the first message in place.
    if (!symbol && m_Error.empty()) {
        m_Error = std::string(m_What) + " " + m_Soname + " has no " + name;
    }
    return symbol;
}

} // namespace Engine
