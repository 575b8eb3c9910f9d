/*
 * Passes each message through Write, which applies the filter, captures a stack trace for severe
 * levels, prints to stderr and calls the handlers. The filter, console switch, handler list and id
 * counter live in the current context's LoggerState, so a new context starts with defaults and no
 * handlers. One recursive mutex guards them and stays held while handlers run, so messages from
 * several threads are delivered one at a time.
 */
#include "engine/core/Debug.h"

#include "engine/core/Context.h"

#include <cstdio>
#include <execinfo.h>
#include <mutex>
#include <vector>

namespace Engine {
namespace {

struct HandlerEntry {
    int id;
    LogHandler handler;
    bool unfiltered = false;
};

} // namespace

struct LoggerState {
    // Recursive because a handler runs with the lock held and may log or change the handlers from
    // inside.
    std::recursive_mutex mutex;
    LogType filter = LogType::Log;
    bool console = true;
    int nextId = 1;
    std::vector<HandlerEntry> handlers;
};

TOVIK_ENGINE_STATE(LoggerState)

namespace {

LoggerState& State() {
    return Context::Current().Get<LoggerState>();
}

// Exception has the value 4 but ranks 0 like Error; by its plain value, even the Log filter (3)
// would drop it.
int Rank(LogType type) {
    return type == LogType::Exception ? 0 : static_cast<int>(type);
}

std::string CaptureStackTrace() {
    void* frames[32];
    int count = backtrace(frames, 32);
    // One allocation holds all the strings, so a single free releases them; on null the trace
    // stays empty.
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    if (symbols) {
        // Skip the logger's own frames.
        for (int i = 3; i < count; ++i) {
            text += symbols[i];
            text += '\n';
        }
        std::free(symbols);
    }
    return text;
}

} // namespace

void Debug::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void Debug::LogWarning(std::string_view message) {
    Write(LogType::Warning, message);
}
void Debug::LogError(std::string_view message) {
    Write(LogType::Error, message);
}
void Debug::LogAssertion(std::string_view message) {
    Write(LogType::Assert, message);
}
void Debug::LogException(std::string_view message) {
    Write(LogType::Exception, message);
}

void Debug::Write(LogType type, std::string_view message) {
    LoggerState& state = State();
    std::lock_guard lock(state.mutex);
    // With the filter at Warning (2), a Log message (3) stops here, while Assert (1) and Exception
    // (0) go on. A stopped message reaches unfiltered handlers only and is not printed.
    if (Rank(type) > Rank(state.filter)) {
        bool any = false;
        for (const auto& entry : state.handlers) {
            any = any || entry.unfiltered;
        }
        // Looked up first so a dropped message costs no copy of the list when nobody wants it.
        if (any) {
            std::vector<HandlerEntry> handlers = state.handlers;
            for (auto& entry : handlers) {
                if (entry.unfiltered) {
                    entry.handler(message, {}, type);
                }
            }
        }
        return;
    }
    std::string stack = Rank(type) <= Rank(LogType::Assert) ? CaptureStackTrace() : std::string();
    if (state.console) {
        // A string_view need not end in a null character, so both are printed by length.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(TypeName(type).size()), TypeName(type).data(),
                     static_cast<int>(message.size()), message.data());
    }
    // A copy, so a handler may add or remove handlers while it runs.
    std::vector<HandlerEntry> handlers = state.handlers;
    // A handler removed during this loop still gets this message; one added gets its first with
    // the next.
    for (auto& entry : handlers) {
        entry.handler(message, stack, type);
    }
}

void Debug::SetFilterLogType(LogType type) {
    std::lock_guard lock(State().mutex);
    State().filter = type;
}

LogType Debug::FilterLogType() {
    std::lock_guard lock(State().mutex);
    return State().filter;
}

bool Debug::IsLogTypeAllowed(LogType type) {
    return Rank(type) <= Rank(FilterLogType());
}

int Debug::AddMessageHandler(LogHandler handler) {
    std::lock_guard lock(State().mutex);
    int id = State().nextId++;
    State().handlers.push_back({id, std::move(handler)});
    return id;
}

int Debug::AddUnfilteredHandler(LogHandler handler) {
    std::lock_guard lock(State().mutex);
    // Shares its counter with AddMessageHandler, so an id is unique across both kinds and
    // RemoveMessageHandler serves either.
    int id = State().nextId++;
    State().handlers.push_back({id, std::move(handler), true});
    return id;
}

// An id counts only within the context that issued it; an unknown one removes nothing.
void Debug::RemoveMessageHandler(int id) {
    std::lock_guard lock(State().mutex);
    auto& handlers = State().handlers;
    std::erase_if(handlers, [id](const HandlerEntry& e) { return e.id == id; });
}

void Debug::SetConsoleOutput(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().console = enabled;
}

void Debug::Flush() {
    std::fflush(stderr);
}

std::string_view Debug::TypeName(LogType type) {
    switch (type) {
    case LogType::Error:
        return "Error";
    case LogType::Assert:
        return "Assert";
    case LogType::Warning:
        return "Warning";
    case LogType::Log:
        return "Log";
    case LogType::Exception:
        return "Exception";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "Log";
}

} // namespace Engine
