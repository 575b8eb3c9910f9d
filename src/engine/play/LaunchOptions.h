#pragma once
// The game's command line: which scene, how to run it, and the facts and settings it starts with.
#include "engine/core/Application.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

struct LaunchOptions {
    static constexpr std::string_view DEFAULT_SCENE = "assets/scenes/main.json";

    std::filesystem::path scene{DEFAULT_SCENE};
    bool headless = false;
    int frames = 0; // 0: until quit
    bool editor = false;
    std::optional<RuntimePlatform> platform;
    std::filesystem::path dataDir; // empty: the default under the XDG data home
    std::optional<uint32_t> seed;
    std::vector<std::pair<std::string, std::string>> settings;        // --set KEY=VALUE, in order
    std::filesystem::path screenshot;                                 // written after the last frame
    std::vector<std::pair<int, std::filesystem::path>> screenshotsAt; // --screenshot-at N:FILE, in order
    // --size WxH: the screen the game sees and the frame drawn (window or offscreen); none: a
    // 1080x1920 screen drawn into a 540x960 frame.
    std::optional<std::pair<int, int>> size;
    std::filesystem::path script;  // a play script to run on the manual clock
    std::filesystem::path logFile; // every log line, whatever the filter
    std::filesystem::path clip;     // plays in place of every video player's own clip
    std::filesystem::path audioOut; // the mixed sound, as a WAV file, in place of the audio device
    bool realClock = false;                 // --real-clock: a script's waits take real time
    std::filesystem::path recordReplay;     // --record-replay FILE
    std::filesystem::path replay;           // --replay FILE: the run comes from the file
    bool help = false;             // --help: print Usage and stop
    bool version = false;          // --version: print Version and stop

    // Flags as `--flag value` or `--flag=value`. Throws std::invalid_argument naming the flag
    // and what it expected, in one line; a setting's value is never repeated in the message.
    static LaunchOptions Parse(const std::vector<std::string>& args, std::string_view program = "tovik-game");
    static std::string Usage(std::string_view program);
    // "<program> <Tovik version>", or with a title's own version
    // "<program> <title version> (Tovik <Tovik version>)".
    static std::string Version(std::string_view program, std::string_view titleVersion = {});

    // Hands the options to Application, Random and BuildSettings (--clip as `video.clip`).
    void Apply() const;
    // "assets/X" is X in the assets folder (Assets::Root(), whatever its name); any other path is
    // taken as given when it is absolute or exists from the current folder, else under the
    // assets folder.
    std::filesystem::path ResolveScene() const;
};

} // namespace Engine
