#pragma once
// A fresh, small world for one test or one scripted run: a context of its own (so no state of an
// earlier run is seen), a manual clock, no window, frames stepped by hand, pause/resume/quit
// injected, log lines captured. Dropping the host drops its context. Main thread only.
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/play/HostLoop.h"
#include "engine/input/InputEvents.h"
#include "engine/play/PlayHost.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class HeadlessHost {
public:
    struct LogLine {
        LogType type;
        std::string message;
    };

    HeadlessHost();
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Scene& LoadSceneFile(const std::filesystem::path& file);
    Scene& LoadSceneString(std::string_view json, std::string_view name = "test");

    // Advances the manual clock by dt, then runs one frame; `frames` times.
    void Step(int frames = 1, double dt = 1.0 / 60.0);
    // Steps frames of dt until `seconds` of clock time have passed.
    void AdvanceTime(double seconds, double dt = 1.0 / 60.0);
    void Pause();
    void Resume();
    void Quit();
    // Input for the next frame, as a platform would report it (screen pixels, origin bottom left).
    void PointerDown(Vector2 position, int pointerId = 0, int button = 0);
    void PointerMove(Vector2 position, int pointerId = 0);
    void PointerUp(Vector2 position, int pointerId = 0, int button = 0);
    void Key(KeyCode key, bool down);
    // The mouse wheel turned by `notches` (y > 0 away from the user).
    void Wheel(Vector2 notches);
    void Text(std::string text);
    // Back ends for the frames (not owned); none by default: nothing polled, nothing drawn.
    void SetBackend(IPlatform* platform, IRenderer* renderer) { m_Loop.SetBackend(platform, renderer); }

    GameObject* Find(std::string_view path) const { return World::Get().FindObjectByPath(path); }

    const std::vector<LogLine>& Logs() const { return m_Logs; }
    std::vector<std::string> Messages() const;
    bool HasLog(std::string_view message) const;
    int CountLog(std::string_view message) const;
    void ClearLogs() { m_Logs.clear(); }
    // The persistent data folder of this host: fresh, removed at teardown.
    const std::filesystem::path& DataDir() const { return m_DataDir; }

    Context& GetContext() { return *m_Context; }

    // The play verbs (pointer, keys, clicks by object path, quit) on frames of 1/60 s.
    PlayHost& Play() { return m_Play; }
    // Clicks the UI element at `path`; a failure to find or reach it fails the test's expectation
    // through the return value and the reason in `error`.
    bool Click(std::string_view path, std::string* error = nullptr);
    // A press and release at a reference point (1080x1920, origin top left), a frame each.
    void Tap(Vector2 point);

    // Kept for callers of the old name: the same as Context::AddResetHook.
    static void AddResetHook(std::function<void()> hook);

private:
    std::unique_ptr<Context> m_Context;
    HostLoop m_Loop;
    std::vector<LogLine> m_Logs;
    std::filesystem::path m_DataDir;
    PlayHost m_Play{[this] { Step(1, 1.0 / 60.0); }, 1.0 / 60.0};
};

} // namespace Engine
