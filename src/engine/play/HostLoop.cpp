/*
 * Runs the world one frame per Step, while Run repeats Step until the world quits and adds pacing
 * and the final screenshot. A Step keeps a fixed order: clock, start of the replay frame, world
 * frame, end of the replay frame, frame count, then the screenshots due at that count. Shots that
 * fail are gathered in m_ShotFailures and only turn into an exit code when Run ends.
 */
#include "engine/play/HostLoop.h"

#include "engine/core/Application.h"
#include "engine/replay/Replay.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <unistd.h>

namespace Engine {
namespace {

// A launcher (or the start-up benchmark) that passes a pipe's end in TOVIK_FIRST_FRAME_FD learns
// when the game is up: one line once the first frame is presented, then the end is closed.
void SignalFirstFrame() {
    static bool signalled = false;
    // The flag belongs to the process, not to a loop, so a second HostLoop does not write to a
    // descriptor that is already closed.
    if (std::exchange(signalled, true)) {
        return;
    }
    const char* text = std::getenv("TOVIK_FIRST_FRAME_FD");
    if (!text || !*text) {
        return;
    }
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    // The whole text has to be a number: "7" passes, "7x" and "2" do not.
    if (*end != '\0' || fd < 3 || fd > 1 << 20) {
        return; // never the standard streams
    }
    const std::string line = "first frame\n";
    (void)!::write(static_cast<int>(fd), line.data(), line.size());
    ::close(static_cast<int>(fd));
}

} // namespace

HostLoop::HostLoop(HostOptions options) : m_Options(std::move(options)) {
    if (m_Options.steppedClock) {
        Time::UseManualClock();
    } else {
        Time::UseRealClock();
    }
}

void HostLoop::SetBackend(IPlatform* platform, IRenderer* renderer) {
    // Kept here as well as in the World, because screenshots are asked of the renderer directly.
    m_Renderer = renderer;
    World::Get().SetPlatform(platform);
    World::Get().SetRenderer(renderer);
}

void HostLoop::Step(double dt) {
    World& world = World::Get();
    if (world.IsQuitting()) {
        return;
    }
    if (m_Options.steppedClock) {
        // Moved before the frame, so the frame already sees its own time. On the real clock dt
        // goes unused.
        Time::AdvanceClock(dt);
    }
    ReplaySession* replay = ReplaySession::Current();
    if (replay) {
        replay->BeginFrame();
    }
    world.Frame();
    if (replay) {
        replay->EndFrame();
    }
    ++m_Frames;
    if (m_Frames == 1) {
        SignalFirstFrame();
    }
    // The count has gone up already, so a shot asked for at 1 follows the first frame.
    for (const auto& [frame, file] : m_Options.screenshotsAt) {
        if (frame == m_Frames) {
            // This text stands when there is no renderer; otherwise SaveScreenshot is handed it to
            // fill in the reason.
            std::string error = "no renderer";
            if (!m_Renderer || !m_Renderer->SaveScreenshot(file, error)) {
                m_ShotFailures.push_back("screenshot " + file.string() + " not written: " + error);
            }
        }
    }
}

int HostLoop::Run(std::ostream& err) {
    World& world = World::Get();
    while (!world.IsQuitting()) {
        // Reaching the frame limit ends the run as a quit would, so quit callbacks still save.
        if (Application::IsQuitRequested() ||
            (m_Options.frameLimit > 0 && m_Frames >= m_Options.frameLimit)) {
            world.PostQuit();
        }
        // Worked out anew each time round, so a changed target rate counts from the next frame: 30
        // gives a step of 1/30 s.
        const double step = m_Options.stepSeconds > 0 ? m_Options.stepSeconds : 1.0 / FramePacer::FrameRate();
        Step(step);
        // No sleep once the world is quitting, so the run ends without a last wait.
        if (m_Options.pace && !world.IsQuitting()) {
            m_Pacer.Wait();
        }
    }
    for (const auto& failure : m_ShotFailures) {
        err << failure << "\n";
    }
    if (m_Options.screenshot.empty()) {
        return m_ShotFailures.empty() ? 0 : 1;
    }
    std::string error = "no renderer";
    if (!m_Renderer || !m_Renderer->SaveScreenshot(m_Options.screenshot, error)) {
        err << "screenshot " << m_Options.screenshot.string() << " not written: " << error << "\n";
        return 1;
    }
    // A good final image does not hide an earlier shot that failed.
    return m_ShotFailures.empty() ? 0 : 1;
}

} // namespace Engine
