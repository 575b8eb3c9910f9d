/*
 * Checks play scripts from text to effect: parsing turns a script into commands or throws an error
 * with file and line, and the runner carries the commands out against a host. A recording host
 * stands in for the game and writes down each request in order, so a run is judged by comparing
 * that list, the frame count, the result code and the message. Log checks go through the engine's
 * global log, so tests that run a script first create a headless host.
 */
#include "engine/play/PlayScript.h"
#include "engine/core/Debug.h"
#include "engine/play/HeadlessHost.h"
#include "engine/play/PlayScriptRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::PlayScript;
using Engine::PlayScriptError;
using Engine::PlayScriptRunner;
using Engine::Vector2;

namespace {

// Records what the script asks for; a frame may log a line chosen by the test.
class RecordingHost : public Engine::IPlayHost {
public:
    std::vector<std::string> calls;
    std::vector<std::string> logAtFrame; // frame n (1-based) logs logAtFrame[n-1] when not empty
    int frames = 0;
    // Quitting takes two steps: Quit only sets quitPosted, and the next StepFrame turns that into
    // quitting. The runner therefore has to step one more frame after asking to quit.
    bool quitting = false;
    bool quitPosted = false;

    // The counter goes up first, so the first call is frame 1 and reads logAtFrame[0]. Frames past
    // the end of the list log nothing.
    void StepFrame() override {
        ++frames;
        if (quitPosted) {
            quitting = true;
        }
        if (frames <= static_cast<int>(logAtFrame.size()) && !logAtFrame[frames - 1].empty()) {
            Engine::Debug::Log(logAtFrame[frames - 1]);
        }
        Note("frame");
    }
    // A quarter second is exact in binary, so times divide into whole frames without rounding: 0.5
    // seconds is 2 frames.
    double FrameTime() const override { return 0.25; }
    bool IsQuitting() const override { return quitting; }
    void PointerDown(Vector2 p) override { Note("down " + Xy(p)); }
    void PointerMove(Vector2 p) override { Note("move " + Xy(p)); }
    void PointerUp(Vector2 p) override { Note("up " + Xy(p)); }
    void KeyDown(Engine::KeyCode k) override { Note("keydown " + std::to_string(static_cast<int>(k))); }
    void KeyUp(Engine::KeyCode k) override { Note("keyup " + std::to_string(static_cast<int>(k))); }
    void TextInput(std::string_view text) override { Note("text " + std::string(text)); }
    // One fixed path fails, so a test can see how a host's error text reaches the run's message. A
    // failed click is not recorded.
    bool Click(std::string_view path, std::string& error) override {
        if (path == "Canvas/Missing") {
            error = "no object at that path";
            return false;
        }
        Note("click " + std::string(path));
        return true;
    }
    bool Screenshot(const std::filesystem::path& file, std::string&) override {
        Note("shot " + file.string());
        return true;
    }
    void Quit() override {
        quitPosted = true;
        Note("quit");
    }

private:
    // Cuts coordinates to whole numbers, so expected entries need no decimals.
    static std::string Xy(Vector2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    void Note(std::string what) {
        // Consecutive frames fold into one entry: "frame x3".
        if (what == "frame" && !calls.empty() && calls.back().rfind("frame", 0) == 0) {
            // A bare "frame" counts as 1; otherwise the number starts after the 7 characters of
            // "frame x". So "frame x3" gives 3 and becomes "frame x4".
            int n = calls.back() == "frame" ? 1 : std::stoi(calls.back().substr(7));
            calls.back() = "frame x" + std::to_string(n + 1);
            return;
        }
        calls.push_back(std::move(what));
    }
};

TEST(PlayScript, BadLinesAreNamedWithTheirNumber) {
    struct Case {
        const char* script;
        int line;
        const char* reason;
    };
    const Case cases[] = {
        {"wait 1\nfly 3 4", 2, "unknown command 'fly'"},
        {"# comment\n\ntap 10", 3, "tap expects X Y"},
        {"tap 10 abc", 1, "Y must be a number, got 'abc'"},
        {"tap 1081 5", 1, "outside the 1080x1920 screen"},
        {"frames 2.5", 1, "whole number"},
        {"wait -1", 1, "wait cannot take negative time"},
        {"drag 1 1 2 2 -0.5", 1, "drag cannot take negative time"},
        {"key home", 1, "unknown key 'home'"},
        {"text hello", 1, "double quotes"},
        {"text \"open", 1, "unterminated"},
        {"drag 0 0 10 10", 1, "drag expects X1 Y1 X2 Y2 SECONDS"},
        {"quit now", 1, "quit expects nothing after it"},
        {"wait nan", 1, "SECONDS must be a number"},
        {"wait inf", 1, "SECONDS must be a number"},
        {"drag 1 1 2 2 -inf", 1, "SECONDS must be a number"},
        // Times whose frame count does not fit an int, and times that would run for days.
        {"frames 1\nwait 1e300", 2, "wait is at most 3600 seconds, got '1e300'"},
        {"wait 35791394.2", 1, "wait is at most 3600 seconds"},
        {"wait 3e7", 1, "wait is at most 3600 seconds"},
        {"wait 3600.01", 1, "wait is at most 3600 seconds"},
        {"drag 1 1 2 2 1e300", 1, "drag is at most 3600 seconds"},
        {"drag 1 1 2 2 5e6", 1, "drag is at most 3600 seconds"},
        {"frames 864001", 1, "frames is at most 864000, got '864001'"},
        {"frames 1e300", 1, "frames is at most 864000"},
        {"frames 3e9", 1, "frames is at most 864000"},
        {"tap 5 -0.5", 1, "outside the 1080x1920 screen"},
        {"drag 0 0 5 1e300 1", 1, "outside the 1080x1920 screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            PlayScript::Parse(c.script, "level.play");
            // Reached only when Parse returns instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const PlayScriptError& e) {
            EXPECT_EQ(e.Line(), c.line);
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with, for example, "level.play:2: ".
            EXPECT_EQ(what.rfind("level.play:" + std::to_string(c.line) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

TEST(PlayScript, EveryVerbBecomesItsInput) {
    Engine::HeadlessHost logs; // a context of its own for the log handler
    RecordingHost host;
    const auto script = PlayScript::Parse("  wait 0.5\n"
                                          "frames 2\n"
                                          "tap 540 960\n"
                                          "press 1 2\n"
                                          "move 3 4\n"
                                          "release 5 6\n"
                                          "drag 0 0 100 200 0.5\n"
                                          "click Canvas/Screens/Win/BtnNext\n"
                                          "key Space\n"
                                          "text \"say \\\"hi\\\"\"\n"
                                          "screenshot out/win.png\n"
                                          "quit\n"
                                          "tap 1 1\n");
    std::string message;
    // A script ended by its own quit still counts as DONE, although the tap after it never runs.
    EXPECT_EQ(PlayScriptRunner(host).Run(script, message), PlayScriptRunner::DONE) << message;
    // A tap, a key press and each of press, move and release are followed by frames, so the game
    // sees every change in a frame of its own. Click and screenshot step none. The drag lasts 0.5
    // / 0.25 = 2 frames, so it moves to the halfway point 50,100 and then to the end, 100,200.
    const std::vector<std::string> expected = {
        "frame x4", // wait 0.5 at 0.25 s a frame, then frames 2
        "down 540,960",
        "frame",
        "up 540,960",
        "frame",
        "down 1,2",
        "frame",
        "move 3,4",
        "frame",
        "up 5,6",
        "frame",
        "down 0,0",
        "frame",
        "move 50,100",
        "frame",
        "move 100,200",
        "frame",
        "up 100,200",
        "frame",
        "click Canvas/Screens/Win/BtnNext",
        "keydown 4",
        "frame",
        "keyup 4",
        "frame",
        "text say \"hi\"",
        "frame",
        "shot out/win.png",
        "quit",
        "frame", // the quit's own frame; nothing after it runs
    };
    EXPECT_EQ(host.calls, expected);
}

TEST(PlayScript, TheLongestTimesRunInFull) {
    Engine::HeadlessHost logs;
    RecordingHost host; // 0.25 s a frame
    std::string message;
    const auto script = PlayScript::Parse("wait 3600\nframes 864000\ndrag 0 0 1080 1920 3600");
    EXPECT_EQ(PlayScriptRunner(host).Run(script, message), PlayScriptRunner::DONE) << message;
    // 3600 / 0.25 = 14400 frames for the wait, and as many moves for the drag, which adds one
    // frame after the press and one after the release.
    EXPECT_EQ(host.frames, 14400 + 864000 + (1 + 14400 + 1));
    EXPECT_EQ(host.calls.back(), "frame");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "up 1080,1920");
}

TEST(PlayScript, ExpectLogLooksOnlySinceTheLastExpectAndSeesFilteredLines) {
    Engine::HeadlessHost logs;
    Engine::Debug::SetFilterLogType(Engine::LogType::Warning); // plain lines are filtered out
    RecordingHost host;
    // Frame 1 logs the Awake line, frame 2 nothing and frame 3 the win.
    host.logAtFrame = {"EventController Awake", "", "GamePlay.LEVEL_WIN raised"};
    std::string message;
    // Setting frames back to 0 makes each run log the same lines again, and each run gets a new
    // runner.
    auto run = [&](const char* text) {
        host.frames = 0;
        return PlayScriptRunner(host).Run(PlayScript::Parse(text, "win.play"), message);
    };
    // All three frames pass before the first check. That check closes the window at the point
    // where it runs, not at the line it matched, so the win logged after the Awake line is already
    // used up for the second check.
    EXPECT_EQ(run("frames 3\nexpect-log EventController Awake\nexpect-log \"LEVEL_WIN\""),
              PlayScriptRunner::EXPECT_FAILED)
        << "the second check sees only what came after the first";
    EXPECT_EQ(message, "win.play:3: expect-log: no log line with 'LEVEL_WIN' since the last expect-log");

    EXPECT_EQ(run("frames 3\nexpect-log LEVEL_WIN\nexpect-log Awake"), PlayScriptRunner::EXPECT_FAILED);
    // Here the win is logged in frame 3, after the first check, so the second one finds it.
    EXPECT_EQ(run("frames 1\nexpect-log Awake\nframes 2\nexpect-log LEVEL_WIN"), PlayScriptRunner::DONE)
        << message;
}

TEST(PlayScript, ACommandThatCannotBeCarriedOutStopsTheRun) {
    Engine::HeadlessHost logs;
    RecordingHost host;
    std::string message;
    // The frame count of 1 below shows that the frames 5 after the failed click never ran.
    EXPECT_EQ(PlayScriptRunner(host).Run(
                  PlayScript::Parse("frames 1\nclick Canvas/Missing\nframes 5", "a.play"), message),
              PlayScriptRunner::SCRIPT_ERROR);
    EXPECT_EQ(message, "a.play:2: click Canvas/Missing: no object at that path");
    EXPECT_EQ(host.frames, 1);
}

} // namespace
