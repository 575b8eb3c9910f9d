/*
 * Wraps a context, a stepped and unpaced HostLoop and a private data folder into one object that a
 * test drives by hand. Input, pause and quit calls only post to the World; the frames run by Step
 * or AdvanceTime let the game act on them. Log lines flow through a message handler into m_Logs,
 * which the log queries read.
 */
#include "engine/play/HeadlessHost.h"

#include "engine/core/Application.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <unistd.h>

namespace Engine {

void HeadlessHost::AddResetHook(std::function<void()> hook) {
    Context::AddResetHook(std::move(hook));
}

// Members are built in declaration order, so the context exists before HostLoop's constructor
// selects the manual clock.
HeadlessHost::HeadlessHost()
    : m_Context(std::make_unique<Context>()), m_Loop([] {
          HostOptions options;
          options.steppedClock = true;
          options.pace = false;
          return options;
      }()) {
    // A data folder of its own, so a test never touches the user's saved data.
    static int s_Counter = 0;
    // The process id keeps test processes running side by side apart, the counter keeps hosts of
    // one process apart: the second host of process 4242 gets tovik-host-4242-2.
    m_DataDir = std::filesystem::temp_directory_path() /
                ("tovik-host-" + std::to_string(::getpid()) + "-" + std::to_string(++s_Counter));
    // Process ids come round again, so a folder left by an earlier run may carry this name.
    std::filesystem::remove_all(m_DataDir);
    std::filesystem::create_directories(m_DataDir);
    Application::SetPersistentDataPath(m_DataDir);
    Debug::SetConsoleOutput(false);
    Debug::SetFilterLogType(LogType::Log);
    // The handler holds `this`, so the host has to stay at one address; the deleted copy
    // operations see to that. The text is copied because the view is only good for the call.
    Debug::AddMessageHandler([this](std::string_view message, std::string_view, LogType type) {
        m_Logs.push_back({type, std::string(message)});
    });
}

// The reset runs in the destructor's body, before any member is destroyed, so m_Logs also outlives
// the world.
HeadlessHost::~HeadlessHost() {
    // The world goes first, while the data folder is still there for what it saves on the way out.
    m_Context.reset();
    // With an error code a folder that cannot be removed is ignored; the throwing form would end
    // the program from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_DataDir, ec);
}

Scene& HeadlessHost::LoadSceneFile(const std::filesystem::path& file) {
    return SceneLoader::LoadFile(file, 0);
}

Scene& HeadlessHost::LoadSceneString(std::string_view json, std::string_view name) {
    return SceneLoader::LoadString(json, name, std::string(name) + ".json", 0);
}

void HeadlessHost::Step(int frames, double dt) {
    for (int i = 0; i < frames && !World::Get().IsQuitting(); ++i) {
        m_Loop.Step(dt);
    }
}

void HeadlessHost::AdvanceTime(double seconds, double dt) {
    double target = Time::RealtimeSinceStartup() + seconds;
    // The tolerance absorbs rounding in the summed steps, which could otherwise cost an extra,
    // almost empty frame. The last step is cut to fit: 0.04 s at 1/60 runs two full frames and one
    // of about 0.0067 s.
    while (Time::RealtimeSinceStartup() + 1e-9 < target && !World::Get().IsQuitting()) {
        Step(1, std::min(dt, target - Time::RealtimeSinceStartup()));
    }
}

void HeadlessHost::Pause() {
    World::Get().PostPause(true);
}
void HeadlessHost::Resume() {
    World::Get().PostPause(false);
}
void HeadlessHost::Quit() {
    World::Get().PostQuit();
}

void HeadlessHost::PointerDown(Vector2 position, int pointerId, int button) {
    World::Get().PostEvent(InputEvent::Pointer(InputEventType::PointerDown, position, button, pointerId));
}
void HeadlessHost::PointerMove(Vector2 position, int pointerId) {
    World::Get().PostEvent(InputEvent::Pointer(InputEventType::PointerMove, position, 0, pointerId));
}
void HeadlessHost::PointerUp(Vector2 position, int pointerId, int button) {
    World::Get().PostEvent(InputEvent::Pointer(InputEventType::PointerUp, position, button, pointerId));
}
void HeadlessHost::Wheel(Vector2 notches) {
    World::Get().PostEvent(InputEvent::Wheel(notches));
}
void HeadlessHost::Key(KeyCode key, bool down) {
    World::Get().PostEvent(InputEvent::Key(key, down));
}
void HeadlessHost::Text(std::string text) {
    InputEvent e = InputEvent::Of(InputEventType::Text);
    e.text = std::move(text);
    World::Get().PostEvent(std::move(e));
}

std::vector<std::string> HeadlessHost::Messages() const {
    std::vector<std::string> out;
    for (const auto& line : m_Logs) {
        out.push_back(line.message);
    }
    return out;
}

bool HeadlessHost::HasLog(std::string_view message) const {
    return CountLog(message) > 0;
}

int HeadlessHost::CountLog(std::string_view message) const {
    // Compares whole messages: "saved" does not count a line "saved 3 files".
    return static_cast<int>(
        std::count_if(m_Logs.begin(), m_Logs.end(), [&](const LogLine& l) { return l.message == message; }));
}

bool HeadlessHost::Click(std::string_view path, std::string* error) {
    std::string reason;
    const bool done = m_Play.Click(path, reason);
    if (error) {
        *error = reason;
    }
    return done;
}

// Press and release get a frame each, so the game sees the pointer held before it goes up. Each
// StepFrame comes back to Step through the function given to m_Play.
void HeadlessHost::Tap(Vector2 point) {
    m_Play.PointerDown(point);
    m_Play.StepFrame();
    m_Play.PointerUp(point);
    m_Play.StepFrame();
}

} // namespace Engine
