#pragma once
// A library mapped by its runtime package's name when it is first needed rather than at start, and
// its entry points looked up by name. Never closed: surfaces, fonts and transfers it made may
// outlive any one caller, and some libraries keep global state until the process ends.
#include <string>

namespace Engine {

class RuntimeLibrary {
public:
    // `what` names it in errors, e.g. "the image library".
    RuntimeLibrary(const char* soname, const char* what);

    // Fills `slot` with the entry point `name`; false when the library is not in or lacks it (the
    // first such name goes into error()).
    template <typename F> bool Bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(Symbol(name));
        return slot != nullptr;
    }

    bool ok() const { return m_Error.empty(); }
    const std::string& error() const { return m_Error; }

private:
    void* Symbol(const char* name);

    const char* m_Soname;
    const char* m_What;
    void* m_Handle = nullptr;
    std::string m_Error;
};

} // namespace Engine
