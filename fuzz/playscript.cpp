// The play-script parser on arbitrary text: a script either parses into commands that can be
// run as they are, or fails with one error naming a line of the text.
#include "common/FuzzSupport.h"
#include "engine/play/PlayScript.h"

#include <algorithm>
#include <cmath>

using FuzzSupport::Check;

namespace {

// Both edges count as on screen, and a NaN coordinate fails because every comparison with it is
// false.
bool OnScreen(Engine::Vector2 p) {
    return p.x >= 0 && p.x <= Engine::PlayScript::REFERENCE_WIDTH && p.y >= 0 &&
           p.y <= Engine::PlayScript::REFERENCE_HEIGHT;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Verb = Engine::PlayCommand::Verb;
    const std::string_view text = FuzzSupport::Text(data, size);
    // The last line needs no newline, so "a\nb" has two lines and an empty text has one.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    try {
        const Engine::PlayScript script = Engine::PlayScript::Parse(text, "fuzz.play");
        int previous = 0;
        for (const Engine::PlayCommand& c : script.Commands()) {
            // Starting from 0 and rising strictly, this asks for lines counted from 1 and at most
            // one command on each.
            Check(c.line > previous && c.line <= lines, "command lines out of order or past the text");
            previous = c.line;
            Check(std::isfinite(c.seconds) && c.seconds >= 0, "a time that cannot be waited");
            Check(c.frames >= 0, "a negative frame count");
            switch (c.verb) {
            // These verbs are checked on one point only; a drag also has an end point to test.
            case Verb::Tap:
            case Verb::Press:
            case Verb::Move:
            case Verb::Release:
                Check(OnScreen(c.from), "a point off the screen");
                break;
            case Verb::Drag:
                Check(OnScreen(c.from) && OnScreen(c.to), "a drag off the screen");
                break;
            case Verb::Click:
                Check(!c.text.empty(), "a click on no object");
                break;
            default:
                break;
            }
        }
    } catch (const Engine::PlayScriptError& e) {
        // A broken property above aborts instead of throwing, so it cannot land here. Only a
        // PlayScriptError is an accepted refusal; another exception type leaves the function and
        // ends the run as a finding.
        Check(e.Line() >= 1 && e.Line() <= lines, "an error naming no line of the text");
        const std::string where = "fuzz.play:" + std::to_string(e.Line()) + ": ";
        Check(std::string_view(e.what()).starts_with(where), "an error that does not start with its line");
    }
    return 0;
}
