#pragma once
// Settings of the build: hosts, keys, salts, pass phrases, codes and addresses.
// Shipped defaults live in assets/config/build.json; an environment variable TOVIK_<KEY>
// (the key upper-cased, dots and dashes as underscores) overrides a default, and Set (from a
// command-line flag) overrides both. Values are never logged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class BuildSettings {
public:
    // The text of a setting; throws std::out_of_range naming the key when it has no value.
    static std::string Get(std::string_view key);
    static std::optional<std::string> Find(std::string_view key);
    static std::string GetOr(std::string_view key, std::string_view fallback);
    static void Set(std::string_view key, std::string_view value);
    // A setting the build knows: one with a shipped default in the defaults file.
    static bool IsKnown(std::string_view key);
    // Reads another file of defaults in place of assets/config/build.json.
    static void Load(const std::filesystem::path& file);
    static std::string EnvironmentName(std::string_view key);
    static void Reset();
};

// Where the packaged assets are: $TOVIK_ASSETS_DIR, else ./assets, else an installed app's
// <prefix>/share/tovik/assets, else the source tree's.
class Assets {
public:
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);
};

} // namespace Engine
