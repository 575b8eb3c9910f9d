/*
 * Holds captured lines in order of arrival, each with its type, for tests to query while the
 * capture lives.
 */
#pragma once
// Captures log lines for a test's lifetime and silences the console meanwhile.
#include "engine/core/Debug.h"

#include <string>
#include <vector>

namespace TestSupport {

struct LogLine {
    Engine::LogType type;
    std::string message;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Refers to the live list, which later messages extend; Messages returns a copy instead.
    const std::vector<LogLine>& Lines() const { return m_Lines; }
    std::vector<std::string> Messages() const;
    bool Contains(std::string_view message) const;
    int Count(std::string_view message) const;
    // Forgets earlier lines while the capture goes on.
    void Clear() { m_Lines.clear(); }

private:
    std::vector<LogLine> m_Lines;
    int m_HandlerId = 0;
    Engine::LogType m_OldFilter;
};

} // namespace TestSupport
