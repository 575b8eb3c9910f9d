#pragma once
// Programmer errors: TOVIK_ASSERT(condition, message) checks in every build type. The handler is
// overridable (tests turn a failed assert into an exception they can expect); the default one
// logs the message with its place and aborts. Thread-safe to call; the handler runs on the
// failing thread.
#include <functional>
#include <string_view>

namespace Engine {

struct AssertFailure {
    std::string_view condition;
    std::string_view message;
    std::string_view file;
    int line = 0;
};

using AssertHandler = std::function<void(const AssertFailure&)>;

// Returns the previous handler so a scope can put it back; an empty handler restores the default.
AssertHandler SetAssertHandler(AssertHandler handler);
// Calls the handler; when the handler returns (it may throw instead), the default aborts.
[[noreturn]] void AssertFailed(const AssertFailure& failure);

} // namespace Engine

#define TOVIK_ASSERT(condition, message)                                                                     \
    do {                                                                                                     \
        if (!(condition)) [[unlikely]] {                                                                     \
            ::Engine::AssertFailed({#condition, (message), __FILE__, __LINE__});                             \
        }                                                                                                    \
    } while (false)
