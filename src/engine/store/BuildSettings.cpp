#include "engine/store/BuildSettings.h"

#include "engine/core/Context.h"

#include <boost/json.hpp>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace Engine {
struct SettingsState {
    std::mutex mutex;
    bool loaded = false;
    std::map<std::string, std::string, std::less<>> defaults;
    std::map<std::string, std::string, std::less<>> overrides;
    std::filesystem::path assetsRoot;
};

TOVIK_ENGINE_STATE(SettingsState)

namespace {

SettingsState& State() {
    return Context::Current().Get<SettingsState>();
}

void LoadFile(SettingsState& s, const std::filesystem::path& file) {
    s.defaults.clear();
    s.loaded = true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code ec;
    boost::json::value root = boost::json::parse(text.str(), ec);
    if (ec || !root.is_object()) {
        throw std::runtime_error("build settings: " + file.string() + " is not a JSON object");
    }
    for (const auto& [key, value] : root.as_object()) {
        if (value.is_string()) {
            s.defaults[std::string(key)] = std::string(value.as_string());
        } else {
            s.defaults[std::string(key)] = boost::json::serialize(value);
        }
    }
}

} // namespace

std::string BuildSettings::EnvironmentName(std::string_view key) {
    std::string name = "TOVIK_";
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

std::optional<std::string> BuildSettings::Find(std::string_view key) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    if (auto it = s.overrides.find(key); it != s.overrides.end()) {
        return it->second;
    }
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) {
        return std::string(env);
    }
    if (!s.loaded) {
        LoadFile(s, Assets::Root() / "config" / "build.json");
    }
    if (auto it = s.defaults.find(key); it != s.defaults.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::string BuildSettings::Get(std::string_view key) {
    if (auto value = Find(key)) {
        return *value;
    }
    throw std::out_of_range("build setting '" + std::string(key) +
                            "' has no value: add it to assets/config/build.json or set " +
                            EnvironmentName(key));
}

std::string BuildSettings::GetOr(std::string_view key, std::string_view fallback) {
    auto value = Find(key);
    return value ? *value : std::string(fallback);
}

void BuildSettings::Set(std::string_view key, std::string_view value) {
    std::lock_guard lock(State().mutex);
    State().overrides[std::string(key)] = std::string(value);
}

bool BuildSettings::IsKnown(std::string_view key) {
    SettingsState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) {
        LoadFile(s, Assets::Root() / "config" / "build.json");
    }
    return s.defaults.contains(key);
}

void BuildSettings::Load(const std::filesystem::path& file) {
    std::lock_guard lock(State().mutex);
    LoadFile(State(), file);
}

void BuildSettings::Reset() {
    std::lock_guard lock(State().mutex);
    State().overrides.clear();
    State().defaults.clear();
    State().loaded = false;
}

std::filesystem::path Assets::Root() {
    if (!State().assetsRoot.empty()) {
        return State().assetsRoot;
    }
    if (const char* env = std::getenv("TOVIK_ASSETS_DIR"); env && *env) {
        return env;
    }
    std::error_code ec;
    if (std::filesystem::exists("assets/config/build.json", ec)) {
        return std::filesystem::absolute("assets", ec);
    }
    // An installed app: <prefix>/bin/app beside <prefix>/share/tovik/assets.
    std::filesystem::path installed =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "share/tovik/assets";
    if (!ec && std::filesystem::exists(installed / "config/build.json", ec)) {
        return installed;
    }
#ifdef TOVIK_SOURCE_DIR
    return std::filesystem::path(TOVIK_SOURCE_DIR) / "assets";
#else
    return "assets";
#endif
}

void Assets::SetRoot(std::filesystem::path root) {
    State().assetsRoot = std::move(root);
}

} // namespace Engine
