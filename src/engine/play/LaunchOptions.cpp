#include "engine/play/LaunchOptions.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Random.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace Engine {
namespace {

template <typename T> T ParseNumber(std::string_view flag, std::string_view text, T min) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min) {
        throw std::invalid_argument(std::string(flag) + ": expected a whole number of at least " +
                                    std::to_string(min) + ", got '" + std::string(text) + "'");
    }
    return value;
}

} // namespace

LaunchOptions LaunchOptions::Parse(const std::vector<std::string>& args) {
    LaunchOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string flag(arg);
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            if (size_t eq = arg.find('='); eq != std::string_view::npos) {
                flag = std::string(arg.substr(0, eq));
                inlineValue = std::string(arg.substr(eq + 1));
            }
        }
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            // "--scene --headless" is a forgotten value, not a scene named "--headless".
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                throw std::invalid_argument(flag + ": expects a value");
            }
            return args[++i];
        };
        auto noValue = [&] {
            if (inlineValue) {
                throw std::invalid_argument(flag + ": takes no value");
            }
        };

        if (flag == "--scene") {
            std::string v = value();
            if (v.empty()) {
                throw std::invalid_argument("--scene: expects a file");
            }
            options.scene = v;
        } else if (flag == "--headless") {
            noValue();
            options.headless = true;
        } else if (flag == "--frames") {
            options.frames = ParseNumber<int>(flag, value(), 1);
        } else if (flag == "--editor") {
            noValue();
            options.editor = true;
        } else if (flag == "--platform") {
            std::string v = value();
            if (v == "android") {
                options.platform = RuntimePlatform::Android;
            } else if (v == "ios") {
                options.platform = RuntimePlatform::IPhonePlayer;
            } else if (v == "desktop") {
                options.platform = RuntimePlatform::Desktop;
            } else {
                throw std::invalid_argument("--platform: expected android, ios or desktop, got '" + v + "'");
            }
        } else if (flag == "--data-dir") {
            std::string v = value();
            if (v.empty()) {
                throw std::invalid_argument("--data-dir: expects a folder");
            }
            options.dataDir = v;
        } else if (flag == "--seed") {
            options.seed = ParseNumber<uint32_t>(flag, value(), 0);
        } else if (flag == "--set") {
            std::string v = value();
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                throw std::invalid_argument("--set: expected KEY=VALUE");
            }
            options.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (flag == "--screenshot") {
            std::string v = value();
            if (v.empty()) {
                throw std::invalid_argument("--screenshot: expects a file");
            }
            options.screenshot = v;
        } else if (flag == "--screenshot-at") {
            std::string v = value();
            const size_t colon = v.find(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == v.size()) {
                throw std::invalid_argument("--screenshot-at: expected N:FILE, got '" + v + "'");
            }
            options.screenshotsAt.emplace_back(ParseNumber<int>(flag, v.substr(0, colon), 1),
                                               v.substr(colon + 1));
        } else if (flag == "--script") {
            std::string v = value();
            if (v.empty()) {
                throw std::invalid_argument("--script: expects a file");
            }
            options.script = v;
        } else if (flag == "--log") {
            std::string v = value();
            if (v.empty()) {
                throw std::invalid_argument("--log: expects a file");
            }
            options.logFile = v;
        } else if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else {
            throw std::invalid_argument("unknown option '" + flag + "'");
        }
    }
    return options;
}

std::string LaunchOptions::Usage(std::string_view program) {
    return "usage: " + std::string(program) +
           " [options]\n"
           "  --scene FILE          scene to load (default assets/scenes/main.json)\n"
           "  --headless            no window, even when a display is there\n"
           "  --frames N            stop after N frames (default: run until quit)\n"
           "  --editor              development mode\n"
           "  --platform NAME       android, ios or desktop (default desktop)\n"
           "  --data-dir DIR        persistent data folder (default under the XDG data home)\n"
           "  --seed N              seed of the random generator\n"
           "  --set KEY=VALUE       override a build setting (repeatable)\n"
           "  --screenshot FILE     write the last frame as a PNG image\n"
           "  --screenshot-at N:FILE  write frame N as a PNG image (repeatable)\n"
           "  --script FILE         play a script of input on the manual clock (exit 2: a bad line,\n"
           "                        3: a failed expect-log)\n"
           "  --log FILE            write every log line, whatever the filter, to FILE\n"
           "  --help                this text\n";
}

void LaunchOptions::Apply() const {
    Application::SetEditor(editor);
    if (platform) {
        Application::SetPlatform(*platform);
    }
    if (!dataDir.empty()) {
        Application::SetPersistentDataPath(dataDir);
    }
    if (seed) {
        Random::InitState(*seed);
    }
    for (const auto& [key, value] : settings) {
        BuildSettings::Set(key, value);
    }
}

std::filesystem::path LaunchOptions::ResolveScene() const {
    // "assets/..." names the assets folder, whatever that folder is called ($TOVIK_ASSETS_DIR may
    // point anywhere), so it is looked up there before the current folder.
    auto part = scene.begin();
    if (!scene.is_absolute() && part != scene.end() && *part == "assets") {
        std::filesystem::path rest;
        for (++part; part != scene.end(); ++part) {
            rest /= *part;
        }
        return Assets::Root() / rest;
    }
    std::error_code ec;
    if (scene.is_absolute() || std::filesystem::exists(scene, ec)) {
        return scene;
    }
    return Assets::Root() / scene;
}

} // namespace Engine
