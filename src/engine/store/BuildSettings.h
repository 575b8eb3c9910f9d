#pragma once
// Settings of the build: hosts, keys, salts, pass phrases, codes and addresses.
// Defaults come in two layers: the framework's (every key it reads that has a default, built in
// and installed as share/tovik/framework/build.json for reference), and the title's
// assets/config/build.json, which adds keys (its salts and pass phrases, which have no default)
// and overrides values. An environment variable TOVIK_<KEY> (the key upper-cased, dots and dashes
// as underscores) overrides a default, and Set (from a command-line flag) overrides both. Values
// are never logged, nor repeated in a message.
//
// The code that reads a setting declares what a usable value is (SettingRule); a run checks
// every declared setting once, before it starts (CheckForStart), so a value that cannot be used
// stops the start with one message instead of failing somewhere later.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The defaults file is there but cannot be taken: not a regular file, too large, not a JSON
// object. The message names the file.
class BuildSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a setting must hold. `check` answers why a value is refused ("must be ..."), or nothing.
struct SettingRule {
    std::function<std::optional<std::string>(std::string_view value)> check;
    // No fallback in code: a setting without a value cannot be used.
    bool required = false;

    static SettingRule WholeNumber(long long min, long long max);
    // `bytes` bytes as twice as many hexadecimal digits; `lowercase`: a-f only.
    static SettingRule Hex(size_t bytes, bool lowercase = false);
    static SettingRule OneOf(std::vector<std::string> choices);
    static SettingRule HttpAddress();
    // Empty or missing: none (the reader's fallback). Otherwise a regular file that reads whole
    // within `maxBytes`.
    static SettingRule File(uintmax_t maxBytes);
    SettingRule Required() &&;
    // An empty value is taken too (the code's default).
    SettingRule OrEmpty() &&;
};

// Where a setting's value came from.
enum class SettingSource { None, FrameworkDefaults, Defaults, Environment, CommandLine };

// The framework's layer of defaults, as JSON text.
std::string_view FrameworkDefaultsText();

struct SettingProblem {
    std::string key;
    SettingSource source = SettingSource::None;
    std::string message; // names the setting and where its value came from, never the value
};

class BuildSettings {
public:
    // The largest defaults file taken.
    static constexpr uintmax_t MAX_DEFAULTS_BYTES = 1024 * 1024;

    // The text of a setting; throws std::out_of_range naming the key when it has no value.
    static std::string Get(std::string_view key);
    static std::optional<std::string> Find(std::string_view key);
    static std::string GetOr(std::string_view key, std::string_view fallback);
    static void Set(std::string_view key, std::string_view value);
    // A setting the build knows: one with a default in either layer.
    static bool IsKnown(std::string_view key);
    // Reads another title file of defaults in place of assets/config/build.json; the framework's
    // layer stays under it.
    static void Load(const std::filesystem::path& file);
    // Reads assets/config/build.json unless a defaults file is already read; throws
    // BuildSettingsError. A missing file gives no defaults.
    static void LoadDefaults();
    static std::filesystem::path DefaultsFile();
    static std::string EnvironmentName(std::string_view key);
    static SettingSource SourceOf(std::string_view key);
    static void Reset();

    // Declares the rule of a setting for every run of this process (call it from a static
    // initialiser beside the code that reads the setting). Returns true. Thread-safe.
    static bool Declare(std::string_view key, SettingRule rule);
    // Every declared setting checked against its rule, in key order. Throws BuildSettingsError.
    static std::vector<SettingProblem> Check();
    // The gate before a run: 0 when the defaults file reads and every declared setting is usable;
    // otherwise one line per fault on `err` ("program: ...") and the exit code: 2 when a refused
    // value came from the command line, else 1 (the defaults file, an environment variable).
    static int CheckForStart(std::ostream& err, std::string_view program);
};

// Where the running title's assets are: $TOVIK_ASSETS_DIR, else share/<title name>/assets two
// steps up from the executable (installed: <prefix>/bin; built: build/<type>/apps). Never a path
// of the source tree: a title that has not staged its assets finds none.
class Assets {
public:
    static std::filesystem::path Root();
    // Whether Root() is a folder.
    static bool Found();
    static void SetRoot(std::filesystem::path root);
};

} // namespace Engine
