#pragma once
// The one loop that runs a world: the game and the test host both step frames through it. It
// chooses the clock (real, or stepped by hand), runs frames until quit or a frame limit, paces
// them to the target frame rate and writes a screenshot after the last one. Back ends are handed
// in (not owned). Runs on the current engine context. Main thread only.
#include "engine/play/FramePacer.h"
#include "engine/input/Platform.h"
#include "engine/render/Renderer.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

struct HostOptions {
    // A manual clock that moves only by each frame's step: repeatable runs and tests.
    bool steppedClock = false;
    // The step of Run's frames on a stepped clock; 0: one frame of the target frame rate.
    double stepSeconds = 0;
    // Run ends after this many frames, as a quit does (quit callbacks run); 0: until quit.
    int frameLimit = 0;
    // Sleeps out the rest of each of Run's frames; off for stepped runs that go as fast as they can.
    bool pace = true;
    // Written from the renderer after Run's last frame, when set.
    std::filesystem::path screenshot;
    // Written right after frame N (counted from 1), for each (N, file).
    std::vector<std::pair<int, std::filesystem::path>> screenshotsAt;
};

class HostLoop {
public:
    // Selects the clock at once: a routine started while the scene wakes waits on the same clock.
    explicit HostLoop(HostOptions options = {});

    void SetBackend(IPlatform* platform, IRenderer* renderer);
    const HostOptions& Options() const { return m_Options; }

    // One frame; a stepped clock advances by `dt` first. Nothing after quit.
    void Step(double dt);
    // Frames until quit (Application::Quit, the platform, a signal) or the frame limit, then the
    // screenshot. 0, or 1 when the screenshot was asked for and not written (said on `err`).
    int Run(std::ostream& err);

    // Sleeps out the rest of the frame at the target frame rate.
    void Pace() { m_Pacer.Wait(); }

    int FramesRun() const { return m_Frames; }
    // "screenshot FILE not written: reason" for each screenshot-at that failed so far.
    const std::vector<std::string>& ScreenshotFailures() const { return m_ShotFailures; }

private:
    HostOptions m_Options;
    IRenderer* m_Renderer = nullptr;
    FramePacer m_Pacer;
    int m_Frames = 0;
    std::vector<std::string> m_ShotFailures;
};

} // namespace Engine
