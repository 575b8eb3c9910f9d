/*
 * Turns the text of a play script into a list of typed commands, or throws at the first bad line.
 * Load reads and normalises a file, then hands it to Parse, which walks it line by line, splits
 * each line into words and picks the command by its first word. The helpers check one argument
 * each and report through Line, so a message carries the script name and line number. Words and
 * lines are views into the caller's text; what a command keeps is copied into its own strings.
 */
#include "engine/play/PlayScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace Engine {
namespace {

// Where an error is reported: a script named "script" failing on its third line gives "script:3:
// reason". `name` is a view, so a Line must not outlive the text behind it.
struct Line {
    std::string_view name;
    int number;

    // Being noreturn, it lets the helpers below carry on after a failed check without a fallback
    // value.
    [[noreturn]] void Fail(const std::string& reason) const {
        throw PlayScriptError(std::string(name) + ":" + std::to_string(number) + ": " + reason, number);
    }
};

// The cast to unsigned char matters: std::isspace is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits on runs of white space, so repeated blanks give no empty words. The results point into
// `s`.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        if (i > start) {
            out.push_back(s.substr(start, i - start));
        }
    }
    return out;
}

double Number(const Line& line, std::string_view word, std::string_view what) {
    double value = 0;
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // All of the word has to be used, so "5s" fails, and from_chars also reads "inf" and "nan",
    // which the finite check turns away. Without it a NaN would pass the range checks in Point and
    // Seconds, as comparisons with it are false.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        line.Fail(std::string(what) + " must be a number, got '" + std::string(word) + "'");
    }
    return value;
}

Vector2 Point(const Line& line, std::string_view x, std::string_view y) {
    const double px = Number(line, x, "X");
    const double py = Number(line, y, "Y");
    // Both borders count as inside: (0, 0) and (1080, 1920) are accepted.
    if (px < 0 || px > PlayScript::REFERENCE_WIDTH || py < 0 || py > PlayScript::REFERENCE_HEIGHT) {
        line.Fail("point (" + std::string(x) + ", " + std::string(y) + ") is outside the 1080x1920 screen");
    }
    return Vector2(static_cast<float>(px), static_cast<float>(py));
}

// A script is a test of minutes, so a time past the cap is a typo, not a long run.
double Seconds(const Line& line, std::string_view verb, std::string_view word) {
    const double seconds = Number(line, word, "SECONDS");
    if (seconds < 0) {
        line.Fail(std::string(verb) + " cannot take negative time");
    }
    if (seconds > PlayScript::MAX_SECONDS) {
        line.Fail(std::string(verb) + " is at most " + std::to_string(static_cast<int>(PlayScript::MAX_SECONDS)) +
                  " seconds, got '" + std::string(word) + "'");
    }
    return seconds;
}

// A double-quoted text with \" \\ \n escapes, or the bare rest of the line.
std::string TextArgument(const Line& line, std::string_view rest, bool allowBare) {
    rest = Trim(rest);
    if (rest.empty()) {
        line.Fail("expects a text");
    }
    if (rest.front() != '"') {
        if (!allowBare) {
            line.Fail("expects a text in double quotes");
        }
        // Bare text is taken as it stands: backslashes are not escapes and inner quotes are kept.
        // Only a quote as the first character starts the quoted form.
        return std::string(rest);
    }
    std::string out;
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            ++i;
            // Besides \n, \t gives a tab, and any other escaped character stands for itself. That
            // is how \" gets a quote in without ending the text, and why a backslash in a quoted
            // path must be doubled.
            out += rest[i] == 'n' ? '\n' : rest[i] == 't' ? '\t' : rest[i];
        } else {
            out += rest[i];
        }
    }
    // The loop stops either on the closing quote or at the end; reaching the end means no closing
    // quote was found.
    if (i >= rest.size()) {
        line.Fail("unterminated text: a closing \" is missing");
    }
    if (!Trim(rest.substr(i + 1)).empty()) {
        line.Fail("unexpected words after the closing \"");
    }
    return out;
}

void Count(const Line& line, std::string_view verb, const std::vector<std::string_view>& words, size_t n,
           std::string_view usage) {
    // `words` includes the verb itself, hence n + 1: "tap 10 20" is three words for n = 2.
    if (words.size() != n + 1) {
        line.Fail(std::string(verb) + " expects " + std::string(usage));
    }
}

} // namespace

// Lowercases the name, then compares it with both spellings in the table, so "LeftArrow", "LEFT"
// and "left" give the same key. An unknown name gives nullopt, and Parse turns that into an error
// which lists the short names; a key added to the table belongs in that list too.
std::optional<KeyCode> PlayScript::KeyFromName(std::string_view name) {
    std::string lower;
    for (char c : name) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Entry {
        const char* shortName;
        const char* longName;
        KeyCode key;
    };
    static constexpr Entry KEYS[] = {
        {"left", "leftarrow", KeyCode::LeftArrow}, {"right", "rightarrow", KeyCode::RightArrow},
        {"up", "uparrow", KeyCode::UpArrow},       {"down", "downarrow", KeyCode::DownArrow},
        {"space", "space", KeyCode::Space},        {"escape", "esc", KeyCode::Escape},
        {"return", "enter", KeyCode::Return},      {"backspace", "backspace", KeyCode::Backspace},
    };
    for (const Entry& e : KEYS) {
        if (lower == e.shortName || lower == e.longName) {
            return e.key;
        }
    }
    return std::nullopt;
}

PlayScript PlayScript::Parse(std::string_view text, std::string_view name) {
    using Verb = PlayCommand::Verb;
    PlayScript script;
    script.m_Name = std::string(name);
    int number = 0;
    size_t pos = 0;
    // With <=, text ending in a newline gets one more pass over an empty last line, which is
    // skipped, and empty text gives a script without commands.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) {
            eol = text.size();
        }
        std::string_view raw = text.substr(pos, eol - pos);
        // Advanced before the skip below, so a blank line or comment still moves on, and `number`
        // counts those lines too.
        pos = eol + 1;
        ++number;
        const Line line{name, number};
        std::string_view content = Trim(raw);
        if (content.empty() || content.front() == '#') {
            continue;
        }
        const auto words = Words(content);
        const std::string_view verb = words[0];
        // Everything after the verb, spacing included. The text commands read this instead of
        // `words`, which would lose runs of blanks inside the text.
        const std::string_view rest = content.substr(verb.size());
        PlayCommand cmd;
        cmd.line = number;
        if (verb == "wait") {
            Count(line, verb, words, 1, "SECONDS");
            cmd.verb = Verb::Wait;
            cmd.seconds = Seconds(line, "wait", words[1]);
        } else if (verb == "frames") {
            Count(line, verb, words, 1, "N");
            cmd.verb = Verb::Frames;
            const double n = Number(line, words[1], "N");
            // The number is read as a double, so "1e3" is a valid 1000, while 2.5 differs from its
            // floor and is refused.
            if (n < 0 || n != std::floor(n)) {
                line.Fail("frames expects a whole number of frames");
            }
            // The cap is checked before the cast, since converting a double too large for int is
            // undefined.
            if (n > PlayScript::MAX_FRAMES) {
                line.Fail("frames is at most " + std::to_string(PlayScript::MAX_FRAMES) + ", got '" +
                          std::string(words[1]) + "'");
            }
            cmd.frames = static_cast<int>(n);
        } else if (verb == "tap" || verb == "press" || verb == "move" || verb == "release") {
            Count(line, verb, words, 2, "X Y");
            cmd.verb = verb == "tap"     ? Verb::Tap
                       : verb == "press" ? Verb::Press
                       : verb == "move"  ? Verb::Move
                                         : Verb::Release;
            cmd.from = Point(line, words[1], words[2]);
        } else if (verb == "drag") {
            Count(line, verb, words, 5, "X1 Y1 X2 Y2 SECONDS");
            cmd.verb = Verb::Drag;
            cmd.from = Point(line, words[1], words[2]);
            cmd.to = Point(line, words[3], words[4]);
            cmd.seconds = Seconds(line, "drag", words[5]);
        } else if (verb == "click") {
            // The path has to be a single word: an object name with a blank in it makes a third
            // word and fails here.
            Count(line, verb, words, 1, "an OBJECT/PATH");
            cmd.verb = Verb::Click;
            cmd.text = std::string(words[1]);
        } else if (verb == "key") {
            Count(line, verb, words, 1, "a key NAME");
            cmd.verb = Verb::Key;
            auto key = KeyFromName(words[1]);
            if (!key) {
                line.Fail("unknown key '" + std::string(words[1]) +
                          "' (left, right, up, down, space, escape, return, backspace)");
            }
            cmd.key = *key;
        } else if (verb == "text") {
            cmd.verb = Verb::Text;
            cmd.text = TextArgument(line, rest, false);
        } else if (verb == "screenshot") {
            cmd.verb = Verb::Screenshot;
            cmd.text = TextArgument(line, rest, true);
        } else if (verb == "expect-log") {
            cmd.verb = Verb::ExpectLog;
            cmd.text = TextArgument(line, rest, true);
        } else if (verb == "quit") {
            Count(line, verb, words, 0, "nothing after it");
            cmd.verb = Verb::Quit;
        } else {
            line.Fail("unknown command '" + std::string(verb) + "'");
        }
        script.m_Commands.push_back(std::move(cmd));
        if (eol == text.size()) {
            break;
        }
    }
    return script;
}

PlayScript PlayScript::Load(const std::filesystem::path& file) {
    std::error_code ec;
    // Checked first because on some systems a folder opens as a stream and fails only when read.
    // With `ec` a missing file does not throw here; it ends up at the open check below.
    if (std::filesystem::is_directory(file, ec)) {
        throw PlayScriptError(file.string() + ": is a folder, not a play script", 0);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw PlayScriptError(file.string() + ": cannot read the play script", 0);
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Scripts saved on other systems: a byte order mark and CR LF line ends are fine.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3);
    }
    // Drops every CR in the file, not just those before a line feed, so one inside a quoted text
    // goes too.
    std::erase(text, '\r');
    return Parse(text, file.string());
}

} // namespace Engine
