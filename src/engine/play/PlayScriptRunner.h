#pragma once
// Runs a play script against a host that steps frames on the manual clock and takes scripted
// input. Main thread only. Every log line (whatever the filter) counts for expect-log.
#include "engine/input/Input.h"
#include "engine/play/PlayScript.h"
#include "engine/core/Vector.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What a script drives. Points are pixels of the 1080x1920 reference, origin top left.
class IPlayHost {
public:
    virtual ~IPlayHost() = default;
    // One frame on the manual clock.
    virtual void StepFrame() = 0;
    // Seconds one StepFrame advances the clock by.
    virtual double FrameTime() const = 0;
    virtual bool IsQuitting() const = 0;
    virtual void PointerDown(Vector2 point) = 0;
    virtual void PointerMove(Vector2 point) = 0;
    virtual void PointerUp(Vector2 point) = 0;
    virtual void KeyDown(KeyCode key) = 0;
    virtual void KeyUp(KeyCode key) = 0;
    virtual void TextInput(std::string_view text) = 0;
    // Presses and releases the UI element at `path`, stepping the frames that takes; false with
    // the reason when there is none or it cannot be clicked.
    virtual bool Click(std::string_view path, std::string& error) = 0;
    // The last drawn frame as a PNG file; false with the reason.
    virtual bool Screenshot(const std::filesystem::path& file, std::string& error) = 0;
    // Ends the run as a quit does (quit callbacks on the next frame).
    virtual void Quit() = 0;
};

class PlayScriptRunner {
public:
    // Exit codes of a scripted run.
    static constexpr int DONE = 0;
    static constexpr int RUN_FAILED = 1;    // a screenshot not written
    static constexpr int SCRIPT_ERROR = 2;  // a bad line, or a command that could not be carried out
    static constexpr int EXPECT_FAILED = 3; // an expect-log saw no such line

    explicit PlayScriptRunner(IPlayHost& host);
    ~PlayScriptRunner();
    PlayScriptRunner(const PlayScriptRunner&) = delete;
    PlayScriptRunner& operator=(const PlayScriptRunner&) = delete;

    // Runs the commands in order until the last one, a quit, or the host quitting. Returns one
    // of the codes above; `message` names the script and line of a failure.
    int Run(const PlayScript& script, std::string& message);

private:
    void Frames(int64_t count);
    bool SeenSinceLastExpect(std::string_view text) const;

    IPlayHost& m_Host;
    int m_HandlerId = 0;
    std::vector<std::string> m_Lines; // log lines since the last expect-log
};

} // namespace Engine
