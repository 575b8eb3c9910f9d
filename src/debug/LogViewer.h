#pragma once
// The in-game log viewer the debug menu shows: the latest log lines that passed the filter, in a
// window over the game with a close button. Its buffer takes lines from any thread; the rest is
// main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/Vector.h"

#include <boost/describe.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace _TovikModules {

// The kept lines, shared with the log handler that fills it.
class LogLineBuffer {
public:
    static constexpr size_t MAX_LINES = 300;

    void Append(Engine::LogType type, std::string_view message);
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex m_Mutex;
    std::deque<std::string> m_Lines;
};

class LogViewer : public Engine::Component {
public:
    // Switches its object on; its window shows from the next GUI pass.
    void Show();
    void Hide();
    bool IsShown() const;

    const std::shared_ptr<LogLineBuffer>& Buffer() const { return m_Buffer; }
    void OnGUI() override;

    BOOST_DESCRIBE_CLASS(LogViewer, (), (), (), ())

private:
    std::shared_ptr<LogLineBuffer> m_Buffer = std::make_shared<LogLineBuffer>();
    Engine::Vector2 m_Scroll;
};

} // namespace _TovikModules
