/*
 * Looks up named settings as text in four layers, the first that has the key winning: overrides,
 * environment variables, the title's JSON file and the framework's defaults. The file is read by
 * the first call that needs it, and the state belongs to the current Context, with one mutex
 * around the lookups. Rules on values are kept apart, shared by the whole process, and applied
 * only when Check runs, so a lookup returns its text unchecked. Assets finds the folder that holds
 * the default settings file, and is called while the settings mutex is held.
 */
#include "engine/store/BuildSettings.h"

#include "engine/core/Application.h"
#include "engine/core/Context.h"
#include "engine/core/RegularFile.h"
#include "engine/core/WebUtility.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <ostream>

namespace Engine {
// The mutex is not recursive: code that holds it must not call a BuildSettings method that locks,
// DefaultsFile included. std::less<> lets the maps be searched with a string_view without building
// a string.
struct SettingsState {
    std::mutex mutex;
    bool loaded = false;
    std::filesystem::path defaultsFile;
    std::map<std::string, std::string, std::less<>> defaults; // the title's build.json
    std::map<std::string, std::string, std::less<>> frameworkDefaults;
    std::map<std::string, std::string, std::less<>> overrides;
    std::filesystem::path assetsRoot;
};

TOVIK_ENGINE_STATE(SettingsState)

namespace {

// Each Context has its own settings, so an override set in one is not seen from another.
SettingsState& State() {
    return Context::Current().Get<SettingsState>();
}

std::filesystem::path ShippedDefaultsFile() {
    return Assets::Root() / "config" / "build.json";
}

// Throws BuildSettingsError naming `source` when the text is not a JSON object.
std::map<std::string, std::string, std::less<>> ParseDefaults(std::string_view text, const std::string& source) {
    boost::system::error_code parseError;
    boost::json::value root = boost::json::parse(text, parseError);
    if (parseError || !root.is_object()) {
        throw BuildSettingsError("build settings: " + source + " is not a JSON object" +
                                 (parseError ? " (" + parseError.message() + ")" : std::string()));
    }
    std::map<std::string, std::string, std::less<>> defaults;
    for (const auto& [key, value] : root.as_object()) {
        // Values are kept as text: a JSON string loses its quotes, while 8080, true or a nested
        // object becomes its JSON text.
        defaults[std::string(key)] =
            value.is_string() ? std::string(value.as_string()) : boost::json::serialize(value);
    }
    return defaults;
}

// Marked loaded only once the whole file is taken: a bad file is reported on every lookup, never
// read as a half-filled or empty set of defaults.
void LoadFile(SettingsState& s, const std::filesystem::path& file) {
    s.defaults.clear();
    s.defaultsFile = file;
    // Parsed once and kept through Reset, since they do not depend on the file.
    if (s.frameworkDefaults.empty()) {
        s.frameworkDefaults = ParseDefaults(FrameworkDefaultsText(), "the framework's defaults");
    }
    std::error_code ec;
    // No file at all is allowed and leaves the framework's defaults to answer. exists() follows
    // links, so a dangling link looks missing to it; is_symlink sends that case on to the read
    // instead of passing it over.
    if (!std::filesystem::exists(file, ec) && !std::filesystem::is_symlink(file, ec)) {
        s.loaded = true;
        return;
    }
    std::string error;
    std::optional<std::string> text = ReadRegularFile(file, BuildSettings::MAX_DEFAULTS_BYTES, error);
    if (!text) {
        throw BuildSettingsError("build settings: " + file.string() + " cannot be read: " + error);
    }
    s.defaults = ParseDefaults(*text, file.string());
    s.loaded = true;
}

void EnsureLoaded(SettingsState& s) {
    if (!s.loaded) {
        LoadFile(s, s.defaultsFile.empty() ? ShippedDefaultsFile() : s.defaultsFile);
    }
}

struct Rules {
    std::mutex mutex;
    std::map<std::string, SettingRule, std::less<>> byKey;
};

// Built on the first call, so Declare also works from another file's static initialiser, whatever
// the order of initialisation.
Rules& DeclaredRules() {
    static Rules rules;
    return rules;
}

bool IsHexDigit(char c, bool lowercase) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (!lowercase && c >= 'A' && c <= 'F');
}

// Takes the settings mutex through DefaultsFile, so it must be called without it.
std::string Where(std::string_view key, SettingSource source) {
    switch (source) {
    case SettingSource::CommandLine:
        return "--set";
    case SettingSource::Environment:
        return BuildSettings::EnvironmentName(key);
    case SettingSource::Defaults:
        return BuildSettings::DefaultsFile().string();
    case SettingSource::FrameworkDefaults:
        return "the framework's defaults";
    case SettingSource::None:
        break;
    }
    return "nowhere";
}

} // namespace

// from_chars skips no spaces and takes no plus sign, and the end check refuses leftovers. For 1 to
// 10, 7 passes, 7x stops at the x and 12 is out of range; a number too big for long long fails
// through ec.
SettingRule SettingRule::WholeNumber(long long min, long long max) {
    return {[min, max](std::string_view text) -> std::optional<std::string> {
        long long value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
            return "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
        }
        return std::nullopt;
    }};
}

// Two characters a byte: with bytes = 4, 00ff12AB passes, unless lowercase is asked for, when its
// A and B fail.
SettingRule SettingRule::Hex(size_t bytes, bool lowercase) {
    return {[bytes, lowercase](std::string_view text) -> std::optional<std::string> {
        bool ok = text.size() == bytes * 2;
        for (char c : text) {
            ok = ok && IsHexDigit(c, lowercase);
        }
        if (ok) {
            return std::nullopt;
        }
        if (lowercase) {
            return "must be " + std::to_string(bytes * 2) + " lowercase hexadecimal characters";
        }
        return "must be " + std::to_string(bytes) + " bytes as " + std::to_string(bytes * 2) +
               " hexadecimal characters";
    }};
}

SettingRule SettingRule::OneOf(std::vector<std::string> choices) {
    return {[choices = std::move(choices)](std::string_view text) -> std::optional<std::string> {
        std::string list;
        for (size_t i = 0; i < choices.size(); ++i) {
            if (choices[i] == text) {
                return std::nullopt;
            }
            // The message is built while searching: the choices a, b and c give "a, b or c", and
            // two give "a or b".
            list += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
        }
        return "must be " + list;
    }};
}

SettingRule SettingRule::HttpAddress() {
    return {[](std::string_view text) -> std::optional<std::string> {
        if (WebUtility::IsHttpUrl(text)) {
            return std::nullopt;
        }
        return std::string("must be an http or https address");
    }};
}

// A dangling link counts as present, as in LoadFile, so it goes to CheckRegularFile instead of
// passing as a missing file.
SettingRule SettingRule::File(uintmax_t maxBytes) {
    return {[maxBytes](std::string_view text) -> std::optional<std::string> {
        const std::filesystem::path file(text);
        std::error_code ec;
        // A missing file is the reader's to replace (a built-in font, say); one that is there must
        // be usable.
        if (text.empty() || (!std::filesystem::exists(file, ec) && !std::filesystem::is_symlink(file, ec))) {
            return std::nullopt;
        }
        std::string error;
        if (CheckRegularFile(file, maxBytes, error)) {
            return std::nullopt;
        }
        // A path is no secret, and the message is no use without it.
        return "names a file that cannot be used: " + std::string(text) + ": " + error;
    }};
}

// The old check moves inside the new one, which lets empty text through before asking it. It works
// on a temporary, so it chains onto a factory: WholeNumber(1, 10).OrEmpty().
SettingRule SettingRule::OrEmpty() && {
    auto inner = std::move(check);
    check = [inner = std::move(inner)](std::string_view text) {
        return text.empty() ? std::nullopt : inner(text);
    };
    return std::move(*this);
}

// Makes Check report a key that has no value in any layer. An empty string is a value and
// satisfies this, though the rule's check still judges it.
SettingRule SettingRule::Required() && {
    required = true;
    return std::move(*this);
}

// The key store.api-url becomes TOVIK_STORE_API_URL. Anything but a letter or digit turns into an
// underscore, so a.b and a_b share one variable. The unsigned char casts are needed because
// isalnum and toupper are undefined for a negative char.
std::string BuildSettings::EnvironmentName(std::string_view key) {
    std::string name = "TOVIK_";
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

// An override or environment value returns before EnsureLoaded, so it does not depend on the file
// being readable. A variable set to nothing still counts as a value and hides the defaults.
std::optional<std::string> BuildSettings::Find(std::string_view key) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    if (auto it = s.overrides.find(key); it != s.overrides.end()) {
        return it->second;
    }
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) {
        return std::string(env);
    }
    EnsureLoaded(s);
    if (auto it = s.defaults.find(key); it != s.defaults.end()) {
        return it->second;
    }
    if (auto it = s.frameworkDefaults.find(key); it != s.frameworkDefaults.end()) {
        return it->second;
    }
    return std::nullopt;
}

// Must walk the layers in the same order as Find, or Check would blame the wrong place for a
// value.
SettingSource BuildSettings::SourceOf(std::string_view key) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.overrides.contains(key)) {
        return SettingSource::CommandLine;
    }
    if (std::getenv(EnvironmentName(key).c_str())) {
        return SettingSource::Environment;
    }
    EnsureLoaded(s);
    if (s.defaults.contains(key)) {
        return SettingSource::Defaults;
    }
    return s.frameworkDefaults.contains(key) ? SettingSource::FrameworkDefaults : SettingSource::None;
}

// Find and DefaultsFile each take the mutex and release it again, so the message can be built here
// without locking twice.
std::string BuildSettings::Get(std::string_view key) {
    if (auto value = Find(key)) {
        return *value;
    }
    throw std::out_of_range("build setting '" + std::string(key) +
                            "' has no value: add it to " + DefaultsFile().string() + " or set " +
                            EnvironmentName(key));
}

// The fallback stands in for a missing key only: an empty value is returned as it is, and a
// settings file that cannot be read still throws.
std::string BuildSettings::GetOr(std::string_view key, std::string_view fallback) {
    auto value = Find(key);
    return value ? *value : std::string(fallback);
}

// Stores the text unchecked and does not touch the file; Check judges it later if the key has a
// rule.
void BuildSettings::Set(std::string_view key, std::string_view value) {
    std::lock_guard lock(State().mutex);
    State().overrides[std::string(key)] = std::string(value);
}

// Asks only the two sets of defaults: a key present solely as an override or environment variable
// is not known.
bool BuildSettings::IsKnown(std::string_view key) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
    return s.defaults.contains(key) || s.frameworkDefaults.contains(key);
}

// Unlike LoadDefaults, reads the file even when one is already loaded. Overrides stay and still
// win over it.
void BuildSettings::Load(const std::filesystem::path& file) {
    std::lock_guard lock(State().mutex);
    LoadFile(State(), file);
}

void BuildSettings::LoadDefaults() {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    EnsureLoaded(s);
}

std::filesystem::path BuildSettings::DefaultsFile() {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    return s.defaultsFile.empty() ? ShippedDefaultsFile() : s.defaultsFile;
}

// The framework's defaults, the assets root and the declared rules stay. With defaultsFile empty,
// the next load goes back to the shipped file.
void BuildSettings::Reset() {
    std::lock_guard lock(State().mutex);
    State().overrides.clear();
    State().defaults.clear();
    State().defaultsFile.clear();
    State().loaded = false;
}

// A later rule for the same key replaces the earlier one.
bool BuildSettings::Declare(std::string_view key, SettingRule rule) {
    Rules& rules = DeclaredRules();
    std::lock_guard lock(rules.mutex);
    rules.byKey.insert_or_assign(std::string(key), std::move(rule));
    return true;
}

// Loads first, so a bad file throws before any rule runs. The problems come out in key order, from
// the map.
std::vector<SettingProblem> BuildSettings::Check() {
    LoadDefaults();
    std::map<std::string, SettingRule, std::less<>> rules;
    {
        // The rules are copied so that they run without this lock; a File rule goes to the disk.
        Rules& declared = DeclaredRules();
        std::lock_guard lock(declared.mutex);
        rules = declared.byKey;
    }
    std::vector<SettingProblem> problems;
    for (const auto& [key, rule] : rules) {
        const SettingSource source = SourceOf(key);
        const std::optional<std::string> value = Find(key);
        if (!value) {
            if (rule.required) {
                problems.push_back({key, source,
                                    "build setting " + key + " has no value: add it to " +
                                        DefaultsFile().string() + " or set " + EnvironmentName(key)});
            }
            continue;
        }
        // A rule may carry no check at all, only the required mark.
        if (std::optional<std::string> why = rule.check ? rule.check(*value) : std::nullopt) {
            problems.push_back({key, source, "build setting " + key + " (from " + Where(key, source) + ") " + *why});
        }
    }
    return problems;
}

// Returns 0 when nothing is wrong, 2 when a command-line value breaks its rule, and 1 for a bad
// settings file, a missing value or a bad value from elsewhere. max makes 2 win in any order: a 2
// followed by a 1 stays 2.
int BuildSettings::CheckForStart(std::ostream& err, std::string_view program) {
    std::vector<SettingProblem> problems;
    try {
        problems = Check();
    } catch (const BuildSettingsError& e) {
        err << program << ": " << e.what() << "\n";
        return 1;
    }
    int code = 0;
    for (const SettingProblem& problem : problems) {
        err << program << ": " << problem.message << "\n";
        code = std::max(code, problem.source == SettingSource::CommandLine ? 2 : 1);
    }
    return code;
}

// A path from SetRoot wins, then a non-empty TOVIK_ASSETS_DIR, then the place beside the
// executable. ShippedDefaultsFile calls this with the settings mutex held, so it must not call a
// BuildSettings method that locks.
std::filesystem::path Assets::Root() {
    if (!State().assetsRoot.empty()) {
        return State().assetsRoot;
    }
    if (const char* env = std::getenv("TOVIK_ASSETS_DIR"); env && *env) {
        return env;
    }
    // Beside the executable: <prefix>/bin/app and <prefix>/share/<title>/assets installed, and
    // the same two steps up in the build tree (build/<type>/apps, build/<type>/share).
    std::error_code ec;
    // For /opt/demo/bin/app, two steps up is /opt/demo, so a title named T has its assets in
    // /opt/demo/share/T/assets.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "share" / Application::TitleName() / "assets";
}

bool Assets::Found() {
    std::error_code ec;
    return std::filesystem::is_directory(Root(), ec);
}

// An empty path undoes an earlier one. A settings file already loaded stays in use; the new root
// decides the shipped file only after Reset.
void Assets::SetRoot(std::filesystem::path root) {
    State().assetsRoot = std::move(root);
}

} // namespace Engine
