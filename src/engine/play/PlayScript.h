#pragma once
// A play script: scripted input for a headless run, one command a line. The whole file is
// checked before anything runs; a bad line is reported with its number. Pure data, any thread.
//
//   wait SECONDS | frames N | tap X Y | press X Y | move X Y | release X Y
//   drag X1 Y1 X2 Y2 SECONDS | click OBJECT/PATH | key NAME | text "..." | screenshot FILE
//   expect-log TEXT | quit
//
// Coordinates are pixels of the 1080x1920 reference, origin top left. Blank lines and lines
// starting with # are skipped.
#include "engine/input/Input.h"
#include "engine/core/Vector.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class PlayScriptError : public std::runtime_error {
public:
    PlayScriptError(const std::string& what, int line) : std::runtime_error(what), m_Line(line) {}
    int Line() const { return m_Line; }

private:
    int m_Line;
};

struct PlayCommand {
    enum class Verb {
        Wait,
        Frames,
        Tap,
        Press,
        Move,
        Release,
        Drag,
        Click,
        Key,
        Text,
        Screenshot,
        ExpectLog,
        Quit
    };
    Verb verb = Verb::Frames;
    int line = 0;
    Vector2 from;       // tap, press, move, release; drag's start
    Vector2 to;         // drag's end
    double seconds = 0; // wait, drag
    int frames = 0;
    KeyCode key = KeyCode::Space;
    std::string text; // click's path, text's text, screenshot's file, expect-log's text
};

class PlayScript {
public:
    static constexpr float REFERENCE_WIDTH = 1080;
    static constexpr float REFERENCE_HEIGHT = 1920;
    // The longest wait or drag, and the most frames one `frames` line may ask for (an hour at
    // 240 frames a second): nothing a script needs runs longer.
    static constexpr double MAX_SECONDS = 3600;
    static constexpr int MAX_FRAMES = 864000;

    // Throws PlayScriptError "NAME:LINE: reason" for the first bad line.
    static PlayScript Parse(std::string_view text, std::string_view name = "script");
    // Throws PlayScriptError (line 0) when the file cannot be read.
    static PlayScript Load(const std::filesystem::path& file);

    const std::vector<PlayCommand>& Commands() const { return m_Commands; }
    const std::string& Name() const { return m_Name; }

    // "left" or "LeftArrow", "space", "escape", "return", "backspace", any case.
    static std::optional<KeyCode> KeyFromName(std::string_view name);

private:
    std::string m_Name;
    std::vector<PlayCommand> m_Commands;
};

} // namespace Engine
