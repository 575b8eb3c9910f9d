/*
 * Plays the commands of a parsed script on a host, posting input and stepping frames until the
 * script or the host ends. Log lines are gathered from construction to destruction, and each
 * expect-log searches and then empties that store. Failures come back as an exit code with a
 * message; a run that ends normally leaves the message alone.
 */
#include "engine/play/PlayScriptRunner.h"

#include "engine/core/Debug.h"

#include <algorithm>
#include <cmath>

namespace Engine {

PlayScriptRunner::PlayScriptRunner(IPlayHost& host) : m_Host(host) {
    // The handler captures `this`, so the destructor has to remove it before `m_Lines` goes away.
    // Lines logged between construction and Run count for the first expect-log.
    m_HandlerId = Debug::AddUnfilteredHandler(
        [this](std::string_view message, std::string_view, LogType) { m_Lines.emplace_back(message); });
}

PlayScriptRunner::~PlayScriptRunner() {
    Debug::RemoveMessageHandler(m_HandlerId);
}

void PlayScriptRunner::Frames(int64_t count) {
    // The quit check comes before each step, so a long wait ends as soon as the host quits.
    for (int64_t i = 0; i < count && !m_Host.IsQuitting(); ++i) {
        m_Host.StepFrame();
    }
}

bool PlayScriptRunner::SeenSinceLastExpect(std::string_view text) const {
    // A case-sensitive substring search; an empty text matches as soon as one line has been
    // logged.
    return std::any_of(m_Lines.begin(), m_Lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

int PlayScriptRunner::Run(const PlayScript& script, std::string& message) {
    using Verb = PlayCommand::Verb;
    // The floor keeps the division below from dividing by zero. At that floor, 3600 seconds are
    // 3.6 billion frames, more than 32 bits hold.
    const double dt = std::max(m_Host.FrameTime(), 1e-6);
    auto where = [&](const PlayCommand& cmd) {
        return script.Name() + ":" + std::to_string(cmd.line) + ": ";
    };
    // Whole frames covering `seconds`; a hair of rounding does not add a frame. The parser caps
    // the time, and 64 bits hold the capped time over the shortest frame.
    auto framesFor = [&](double seconds) {
        return static_cast<int64_t>(std::ceil(seconds / dt - 1e-6));
    };

    for (const PlayCommand& cmd : script.Commands()) {
        if (m_Host.IsQuitting()) {
            break;
        }
        switch (cmd.verb) {
        case Verb::Wait:
            Frames(framesFor(cmd.seconds));
            break;
        case Verb::Frames:
            Frames(cmd.frames);
            break;
        case Verb::Press:
            m_Host.PointerDown(cmd.from);
            Frames(1);
            break;
        case Verb::Move:
            m_Host.PointerMove(cmd.from);
            Frames(1);
            break;
        case Verb::Release:
            m_Host.PointerUp(cmd.from);
            Frames(1);
            break;
        case Verb::Tap:
            m_Host.PointerDown(cmd.from);
            // Press and release are a frame apart, so the game sees the pointer held for one
            // frame.
            Frames(1);
            m_Host.PointerUp(cmd.from);
            Frames(1);
            break;
        case Verb::Drag: {
            m_Host.PointerDown(cmd.from);
            Frames(1);
            // At least one step, so a drag of 0 seconds still moves to its end. With frames of
            // 1/60 s, 0.1 s gives 6 steps, and a drag from x 100 to 400 moves to 150, 200 and so
            // on up to 400.
            const int64_t steps = std::max<int64_t>(1, framesFor(cmd.seconds));
            for (int64_t i = 1; i <= steps && !m_Host.IsQuitting(); ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                m_Host.PointerMove(cmd.from + (cmd.to - cmd.from) * t);
                Frames(1);
            }
            m_Host.PointerUp(cmd.to);
            Frames(1);
            break;
        }
        case Verb::Click: {
            std::string error;
            if (!m_Host.Click(cmd.text, error)) {
                message = where(cmd) + "click " + cmd.text + ": " + error;
                return SCRIPT_ERROR;
            }
            break;
        }
        case Verb::Key:
            m_Host.KeyDown(cmd.key);
            Frames(1);
            m_Host.KeyUp(cmd.key);
            Frames(1);
            break;
        case Verb::Text:
            m_Host.TextInput(cmd.text);
            Frames(1);
            break;
        case Verb::Screenshot: {
            std::string error;
            if (!m_Host.Screenshot(cmd.text, error)) {
                message = where(cmd) + "screenshot " + cmd.text + " not written: " + error;
                return RUN_FAILED;
            }
            break;
        }
        case Verb::ExpectLog: {
            const bool seen = SeenSinceLastExpect(cmd.text);
            // Cleared on a hit as well, so two expect-logs in a row cannot both match lines logged
            // before the first.
            m_Lines.clear();
            if (!seen) {
                message =
                    where(cmd) + "expect-log: no log line with '" + cmd.text + "' since the last expect-log";
                return EXPECT_FAILED;
            }
            break;
        }
        case Verb::Quit:
            // Commands after a quit are not run, and the result is DONE, as when the host quits by
            // itself.
            m_Host.Quit();
            Frames(1);
            return DONE;
        }
    }
    return DONE;
}

} // namespace Engine
