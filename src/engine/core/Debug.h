#pragma once
// The engine's logger: five levels, a filter, and message handlers that see every message let through.
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

// Numbered as the platform numbers them; lower is more severe, Exception ranks with Error.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

using LogHandler = std::function<void(std::string_view message, std::string_view stackTrace, LogType type)>;

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    static void LogException(std::string_view message);
    static void Write(LogType type, std::string_view message);

    // Messages less severe than the filter are dropped before any handler sees them.
    static void SetFilterLogType(LogType type);
    static LogType FilterLogType();
    static bool IsLogTypeAllowed(LogType type);

    // Returns an id for RemoveMessageHandler. Handlers run on the thread that logs.
    static int AddMessageHandler(LogHandler handler);
    // Sees every message, the filtered-out ones too (those without a stack trace): a complete
    // log file, a script's log checks. Removed with RemoveMessageHandler.
    static int AddUnfilteredHandler(LogHandler handler);
    static void RemoveMessageHandler(int id);

    // Standard error output of every let-through message; on by default, tests may turn it off.
    static void SetConsoleOutput(bool enabled);
    static void Flush();

    static std::string_view TypeName(LogType type);
};

} // namespace Engine
