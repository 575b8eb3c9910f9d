#pragma once
// Runs one callback; an exception it throws ends that callback only and is logged, as the
// platform does for a component's callbacks. The caller's loop goes on.
#include "engine/core/Debug.h"

#include <exception>
#include <string_view>

namespace Engine {

template <typename F>
void Guarded(F&& call, std::string_view unknownWhat = "unknown exception in a component callback") {
    try {
        call();
    } catch (const std::exception& e) {
        Debug::LogException(e.what());
    } catch (...) {
        Debug::LogException(unknownWhat);
    }
}

} // namespace Engine
