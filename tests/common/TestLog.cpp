/*
 * Hooks a handler into Engine::Debug that stores each message it is given until the object dies.
 * Contains and Count compare whole messages, so part of a message does not match.
 */
#include "common/TestLog.h"

#include <algorithm>

namespace TestSupport {

// The filter is saved before the test can change it, and the destructor puts it back.
LogCapture::LogCapture() : m_OldFilter(Engine::Debug::FilterLogType()) {
    Engine::Debug::SetConsoleOutput(false);
    m_HandlerId = Engine::Debug::AddMessageHandler(
        [this](std::string_view message, std::string_view, Engine::LogType type) {
            m_Lines.push_back({type, std::string(message)});
        });
}

LogCapture::~LogCapture() {
    // The handler captured this, so it must be gone before m_Lines is destroyed.
    Engine::Debug::RemoveMessageHandler(m_HandlerId);
    Engine::Debug::SetConsoleOutput(true);
    Engine::Debug::SetFilterLogType(m_OldFilter);
}

std::vector<std::string> LogCapture::Messages() const {
    std::vector<std::string> out;
    for (const auto& line : m_Lines) {
        out.push_back(line.message);
    }
    return out;
}

bool LogCapture::Contains(std::string_view message) const {
    return Count(message) > 0;
}

int LogCapture::Count(std::string_view message) const {
    return static_cast<int>(std::count_if(m_Lines.begin(), m_Lines.end(),
                                          [&](const LogLine& l) { return l.message == message; }));
}

} // namespace TestSupport
