/*
 * Turns a command line into a LaunchOptions value and then puts that value into effect. Describe
 * binds each flag to a field and is shared by Parse and Usage, so the help text lists just what
 * the parser takes. Parse changes no engine state; Apply later writes the chosen values into
 * Application, Random and BuildSettings. ResolveScene works out separately which file the scene
 * path means.
 */
#include "engine/play/LaunchOptions.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Random.h"
#include "engine/core/CommandLine.h"

#include <limits>

namespace Engine {
namespace {

// Every flag, bound to `o`.
void Describe(CLI::App& app, LaunchOptions& o) {
    using CommandLine::NonEmpty;
    using CommandLine::WholeNumber;
    // The upper bound for frame numbers; it keeps std::stoi in --screenshot-at from running out of
    // range.
    constexpr int64_t MAX_INT = std::numeric_limits<int>::max();
    // A phone's screen, give or take: small enough that a frame of it fits in memory many times.
    constexpr int64_t MIN_SIDE = 64, MAX_SIDE = 8192;
    CommandLine::Prepare(app);
    app.footer("--script exits 2 on a bad line and 3 on a failed expect-log. --replay exits 1 when it\n"
               "refuses the file and 4 when the run diverges or ends with other stored values.");
    app.add_option("--scene", o.scene, "Scene to load (default assets/scenes/main.json)")
        ->type_name("FILE")
        ->check(NonEmpty());
    app.add_flag("--headless", o.headless, "No window, even when a display is there");
    app.add_option("--frames", o.frames, "Stop after N frames (default: run until quit)")
        ->type_name("N")
        ->transform(WholeNumber(1, MAX_INT));
    app.add_flag("--editor", o.editor, "Development mode");
    app.add_option_function<std::string>(
           "--platform",
           [&o](const std::string& name) {
               // The check below runs before this function, so the last branch is reached for
               // "desktop" alone. A name added to the check needs a branch here too.
               o.platform = name == "android" ? RuntimePlatform::Android
                            : name == "ios"   ? RuntimePlatform::IPhonePlayer
                                              : RuntimePlatform::Desktop;
           },
           "The platform the game believes it runs on (default desktop)")
        ->type_name("NAME")
        ->check(CLI::IsMember({"android", "ios", "desktop"}));
    app.add_option("--data-dir", o.dataDir, "Persistent data folder (default under the XDG data home)")
        ->type_name("DIR")
        ->check(NonEmpty());
    // Set through a function so that o.seed stays empty when the flag is absent. That keeps a seed
    // of 0, which is valid, apart from no seed at all.
    app.add_option_function<uint32_t>(
           "--seed", [&o](uint32_t seed) { o.seed = seed; }, "Seed of the random generator")
        ->type_name("N")
        ->transform(WholeNumber(0, std::numeric_limits<uint32_t>::max()));
    // One value per flag, with all repeats gathered: --set a=1 --set b=2 hands over both pairs in
    // order, and a word after a pair is not swallowed as another one.
    app.add_option_function<std::vector<std::string>>(
           "--set",
           [&o](const std::vector<std::string>& pairs) {
               for (const std::string& pair : pairs) {
                   // Splits at the first '=', so "url=a=b" gives the key "url" and the value
                   // "a=b", and "url=" gives an empty value.
                   const size_t eq = pair.find('=');
                   o.settings.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
               }
           },
           "Override a build setting (repeatable)")
        ->type_name("KEY=VALUE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        // The value is never repeated: a setting may be a secret.
        ->check(CLI::Validator(
            [](const std::string& pair) {
                // The split above relies on this check: without an '=', eq + 1 would wrap round to
                // 0 and the whole text would become both key and value.
                const size_t eq = pair.find('=');
                return eq == std::string::npos || eq == 0 ? std::string("expected KEY=VALUE") : std::string();
            },
            "", "Setting"));
    app.add_option("--screenshot", o.screenshot, "Write the last frame as a PNG image")
        ->type_name("FILE")
        ->check(NonEmpty());
    app.add_option_function<std::vector<std::string>>(
           "--screenshot-at",
           [&o](const std::vector<std::string>& shots) {
               for (const std::string& shot : shots) {
                   const size_t colon = shot.find(':');
                   // The first colon ends the number, so a file name may hold colons itself:
                   // "30:a:b.png" is frame 30 and file "a:b.png".
                   o.screenshotsAt.emplace_back(std::stoi(shot.substr(0, colon)), shot.substr(colon + 1));
               }
           },
           "Write frame N as a PNG image (repeatable)")
        ->type_name("N:FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(CLI::Validator(
            [](const std::string& shot) {
                const size_t colon = shot.find(':');
                std::string frame = colon == std::string::npos ? std::string() : shot.substr(0, colon);
                // Refuses a text with no colon, one with nothing after it, such as "30:", and a
                // frame number below 1 or beyond an int.
                if (colon == std::string::npos || colon + 1 == shot.size() ||
                    !WholeNumber(1, MAX_INT)(frame).empty()) {
                    return "expected N:FILE with N a whole number of at least 1, got '" + shot + "'";
                }
                return std::string();
            },
            "", "FrameShot"));
    app.add_option_function<std::string>(
           "--size",
           [&o](const std::string& text) {
               const size_t x = text.find('x');
               // "1080x1920" becomes the pair 1080, 1920. The check below has already passed both
               // halves, so std::stoi gets numbers within the side limits.
               o.size = std::make_pair(std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1)));
           },
           "The screen the game sees and the frame drawn, in pixels (default 1080x1920 drawn at 540x960)")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](const std::string& text) {
                const size_t x = text.find('x');
                // Made up front because both refusals below return it; it names the limits, so it
                // follows a change of MIN_SIDE or MAX_SIDE.
                const std::string bad = "expected WxH, each a whole number from " + std::to_string(MIN_SIDE) +
                                        " to " + std::to_string(MAX_SIDE) + ", got '" + text + "'";
                if (x == std::string::npos) {
                    return bad;
                }
                const bool fine = WholeNumber(MIN_SIDE, MAX_SIDE)(text.substr(0, x)).empty() &&
                                  WholeNumber(MIN_SIDE, MAX_SIDE)(text.substr(x + 1)).empty();
                return fine ? std::string() : bad;
            },
            "", "ScreenSize"));
    app.add_option("--script", o.script, "Play a script of input on the manual clock")
        ->type_name("FILE")
        ->check(NonEmpty());
    app.add_option("--log", o.logFile, "Write every log line, whatever the filter, to FILE")
        ->type_name("FILE")
        ->check(NonEmpty());
    app.add_option("--clip", o.clip, "Play this video clip in the game in place of the scene's own")
        ->type_name("FILE")
        ->check(NonEmpty())
        ->check(CLI::ExistingFile);
    app.add_option("--audio-out", o.audioOut, "Write the sound to FILE as WAV instead of the audio device")
        ->type_name("FILE")
        ->check(NonEmpty());
    app.add_flag("--real-clock", o.realClock, "With --script: its waits take real time");
    // The option is kept so that --replay can exclude it further down.
    auto* record = app.add_option("--record-replay", o.recordReplay,
                                  "Record everything the run takes from outside into FILE")
                       ->type_name("FILE")
                       ->check(NonEmpty());
    auto* replay = app.add_option("--replay", o.replay,
                                  "Run the recorded FILE again, headless, offline, and compare")
                       ->type_name("FILE")
                       ->check(NonEmpty());
    // A replay takes its scene, facts, settings and input from the file.
    for (std::string taken : {"--scene", "--frames", "--editor", "--platform", "--data-dir", "--seed", "--set",
                              "--script", "--real-clock", "--clip"}) {
        // The names are looked up among the options added so far, and an unknown one throws. So
        // this loop has to stay after their definitions, and a renamed flag has to be renamed here
        // too. Flags not listed, such as --size and --log, can still go with --replay.
        replay->excludes(taken);
    }
    // A run either makes a recording or plays one back.
    replay->excludes(record);
}

} // namespace

LaunchOptions LaunchOptions::Parse(const std::vector<std::string>& args, std::string_view program) {
    // Declared before the parser, which holds references into it, so it outlives the parser.
    LaunchOptions options;
    CLI::App app{"", std::string(program)};
    Describe(app, options);
    switch (CommandLine::ParseOrThrow(app, args)) {
    case CommandLine::Parsed::Run:
        break;
    // Asking for help or the version is a result and not an error: it comes back as a flag for the
    // caller to act on.
    case CommandLine::Parsed::Help:
        options.help = true;
        break;
    case CommandLine::Parsed::Version:
        options.version = true;
        break;
    }
    return options;
}

std::string LaunchOptions::Usage(std::string_view program) {
    // Only there to give the flags something to bind to; nothing is parsed, and it is dropped with
    // the parser.
    LaunchOptions options;
    CLI::App app{"", std::string(program)};
    Describe(app, options);
    return app.help();
}

std::string LaunchOptions::Version(std::string_view program, std::string_view titleVersion) {
    // With a title version both are shown: program "game" and title version "1.2" give "game 1.2
    // (Tovik ...)". Without one, Tovik's own version follows the program name.
    if (!titleVersion.empty()) {
        return std::string(program) + " " + std::string(titleVersion) + " (Tovik " +
               std::string(CommandLine::TovikVersion()) + ")";
    }
    return std::string(program) + " " + std::string(CommandLine::TovikVersion());
}

void LaunchOptions::Apply() const {
    // Set on every call, so without --editor the mode is switched off. The values below are
    // written only when given, and otherwise what the engine has stays.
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
    if (size) {
        // Starts from the current screen so that fields not touched here keep their values. The
        // safe area is reset to the full size, since the old one may not fit: 800x600 gives a safe
        // area at 0,0 of 800 by 600.
        ScreenInfo screen = Application::Screen();
        screen.width = size->first;
        screen.height = size->second;
        screen.safeX = screen.safeY = 0;
        screen.safeWidth = static_cast<float>(size->first);
        screen.safeHeight = static_cast<float>(size->second);
        Application::SetScreen(screen);
    }
    for (const auto& [key, value] : settings) {
        BuildSettings::Set(key, value);
    }
    // Comes after the settings loop, so --clip has the last word over a --set of video.clip.
    if (!clip.empty()) {
        std::error_code ec;
        // Made absolute so the setting still names the same file if the current folder changes. If
        // that fails, the path is used as it was given.
        const std::filesystem::path absolute = std::filesystem::absolute(clip, ec);
        BuildSettings::Set("video.clip", (ec ? clip : absolute).string());
    }
}

std::filesystem::path LaunchOptions::ResolveScene() const {
    // "assets/..." names the assets folder, whatever that folder is called ($TOVIK_ASSETS_DIR may
    // point anywhere), so it is looked up there before the current folder.
    auto part = scene.begin();
    // The first part has to be exactly "assets". It is dropped and the rest is joined to the root,
    // so "assets/scenes/main.json" becomes "scenes/main.json" under Assets::Root(). An absolute
    // path or an empty one skips this branch.
    if (!scene.is_absolute() && part != scene.end() && *part == "assets") {
        std::filesystem::path rest;
        for (++part; part != scene.end(); ++part) {
            rest /= *part;
        }
        return Assets::Root() / rest;
    }
    std::error_code ec;
    // An absolute path is returned without a look at the disk. A relative one is taken from the
    // current folder if it exists there; if not, or if the lookup fails, it falls through to the
    // assets folder, so "levels/a.json" is tried in both places.
    if (scene.is_absolute() || std::filesystem::exists(scene, ec)) {
        return scene;
    }
    return Assets::Root() / scene;
}

} // namespace Engine
