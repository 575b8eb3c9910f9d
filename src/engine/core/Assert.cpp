/*
 * Keeps one process-wide assert handler behind a mutex; a failed assert goes to it first and, if
 * it returns or is empty, is logged and ends the process.
 */
#include "engine/core/Assert.h"

#include "engine/core/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Engine {

namespace {
std::mutex s_Mutex;
AssertHandler s_Handler;
} // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    std::lock_guard lock(s_Mutex);
    AssertHandler previous = std::move(s_Handler);
    s_Handler = std::move(handler);
    return previous;
}

void AssertFailed(const AssertFailure& failure) {
    // Copied under the lock and called after its release, so a handler may itself call
    // SetAssertHandler without deadlocking.
    AssertHandler handler;
    {
        std::lock_guard lock(s_Mutex);
        handler = s_Handler;
    }
    if (handler) {
        handler(failure);
    }
    std::string text = "assertion failed: " + std::string(failure.message) + " (" +
                       std::string(failure.condition) + ") at " + std::string(failure.file) + ":" +
                       std::to_string(failure.line);
    Debug::LogAssertion(text);
    Debug::Flush();
    // Printed directly as well, because the logger's filter or console switch can keep the message
    // off stderr.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

} // namespace Engine
