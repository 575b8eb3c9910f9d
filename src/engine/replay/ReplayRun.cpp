/*
 * Gathers what a replay must know about a run besides its frames, and puts it back into a process.
 * Facts turns the launch state into text pairs and ApplyFacts reads them back, so the keys and
 * spellings in the two must stay in step. The identities are hashes for the session to compare,
 * not values to restore. Both the identities and the facts draw on ShippedSettings, which rereads
 * its sources on each call.
 */
#include "engine/replay/ReplayRun.h"

#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/play/LaunchOptions.h"
#include "engine/store/BuildSettings.h"

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>

namespace Engine::ReplayRun {
namespace {

// Lays one JSON object over `out`, so a later call wins for a key both hold. Text that is not a
// JSON object adds nothing. Strings go in bare and other values as JSON text: true becomes "true",
// and the number 5 and the string "5" end up the same.
void AddSettings(std::map<std::string, std::string>& out, std::string_view text) {
    boost::system::error_code ec;
    const boost::json::value doc = boost::json::parse(text, ec);
    if (ec || !doc.is_object()) {
        return;
    }
    for (const auto& [key, value] : doc.as_object()) {
        out[std::string(key)] = value.is_string() ? std::string(value.as_string()) : boost::json::serialize(value);
    }
}

// The shipped defaults by key: the framework's layer under the title's file (both checked at start).
std::map<std::string, std::string> ShippedSettings() {
    std::map<std::string, std::string> out;
    AddSettings(out, FrameworkDefaultsText());
    std::ifstream in(BuildSettings::DefaultsFile(), std::ios::binary);
    std::stringstream text;
    // A missing or empty file leaves the text empty, which fails to parse, so the framework's
    // layer stands alone.
    text << in.rdbuf();
    AddSettings(out, text.str());
    return out;
}

std::string BuildIdentity() {
    // Secret values stay out of the file, their hash included: only their keys count.
    std::string text;
    // The map walks its keys in sorted order, so the hash does not depend on their order in the
    // files.
    for (const auto& [key, value] : ShippedSettings()) {
        text += key + '=' + (ReplaySession::IsSecretSetting(key) ? std::string("(secret)") : value) + '\n';
    }
    return ReplaySession::HashText(text);
}

const std::vector<std::pair<std::string, std::string>> Identities(const std::filesystem::path& scene) {
    return {{"build settings", BuildIdentity()},
            {"scene", ReplaySession::HashFile(scene)},
            {"services configuration", ReplaySession::HashFile(Assets::Root() / "config" / "services.json")}};
}

std::string PlatformFact(RuntimePlatform p) {
    return p == RuntimePlatform::Android ? "android" : p == RuntimePlatform::IPhonePlayer ? "ios" : "desktop";
}

} // namespace

void NoteIdentities(ReplaySession& session, const std::filesystem::path& scene) {
    // The session's answer is dropped here; CheckIdentities makes the same calls and reads it.
    for (const auto& [name, hash] : Identities(scene)) {
        session.Identity(name, hash);
    }
}

std::string CheckIdentities(ReplaySession& session, const std::filesystem::path& scene) {
    for (const auto& [name, hash] : Identities(scene)) {
        if (std::string problem = session.Identity(name, hash); !problem.empty()) {
            return problem;
        }
    }
    return {};
}

ReplaySession::Facts Facts(const LaunchOptions& options, bool steppedClock, double step) {
    ReplaySession::Facts facts;
    facts.emplace_back("scene", options.scene.string());
    facts.emplace_back("editor", Application::IsEditor() ? "1" : "0");
    facts.emplace_back("platform", PlatformFact(Application::Platform()));
    facts.emplace_back("clock", steppedClock ? "stepped" : "real");
    // Input positions are screen pixels: the replay's screen is the recording's.
    const ScreenInfo& screen = Application::Screen();
    std::ostringstream screenText;
    // Nine significant digits bring a float back unchanged; the step below is a double and needs
    // 17.
    screenText.precision(9);
    screenText << screen.width << ' ' << screen.height << ' ' << screen.dpi << ' ' << screen.safeX << ' '
               << screen.safeY << ' ' << screen.safeWidth << ' ' << screen.safeHeight;
    facts.emplace_back("screen", screenText.str());
    std::ostringstream stepText;
    stepText.precision(17);
    stepText << step;
    facts.emplace_back("step", stepText.str());
    // The seed: the one given, else one drawn now and applied, so the replay draws the same.
    uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    if (!options.seed) {
        Random::InitState(seed);
    }
    facts.emplace_back("seed", std::to_string(seed));
    // Only settings that differ from the shipped value are recorded: one shipped as 5 and now 8
    // yields a "set." fact of 8, one still at 5 yields none. The identities already pin the
    // shipped values.
    for (const auto& [key, shipped] : ShippedSettings()) {
        if (ReplaySession::IsSecretSetting(key)) {
            continue;
        }
        // Overrides from the environment and the command line as the run sees them.
        if (std::optional<std::string> value = BuildSettings::Find(key); value && *value != shipped) {
            facts.emplace_back("set." + key, *value);
        }
    }
    return facts;
}

// Returns the first match, or an empty string when the key is absent.
std::string Fact(const ReplaySession::Facts& facts, std::string_view key) {
    for (const auto& [k, v] : facts) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

std::filesystem::path ApplyFacts(const ReplaySession::Facts& facts) {
    Application::SetEditor(Fact(facts, "editor") == "1");
    const std::string platform = Fact(facts, "platform");
    Application::SetPlatform(platform == "android" ? RuntimePlatform::Android
                             : platform == "ios"   ? RuntimePlatform::IPhonePlayer
                                                   : RuntimePlatform::Desktop);
    const std::string seedText = Fact(facts, "seed");
    uint32_t seed = 0;
    // from_chars leaves the seed at 0 when the text is missing or not a number.
    std::from_chars(seedText.data(), seedText.data() + seedText.size(), seed);
    Random::InitState(seed);
    std::istringstream screenText(Fact(facts, "screen"));
    ScreenInfo screen;
    // The screen is replaced only when all seven numbers parse, in the order Facts wrote them.
    if (screenText >> screen.width >> screen.height >> screen.dpi >> screen.safeX >> screen.safeY >>
        screen.safeWidth >> screen.safeHeight) {
        Application::SetScreen(screen);
    }
    for (const auto& [key, value] : facts) {
        // Drops the four characters of "set." to get the key back; keys this build does not know
        // are passed over.
        if (key.rfind("set.", 0) == 0 && BuildSettings::IsKnown(key.substr(4))) {
            BuildSettings::Set(key.substr(4), value);
        }
    }
    LaunchOptions options;
    options.scene = Fact(facts, "scene");
    return options.ResolveScene();
}

std::filesystem::path DevelopmentRecording(int keep) {
    if (keep <= 0) {
        return {};
    }
    const std::filesystem::path dir = Application::PersistentDataPath() / "replays";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<std::filesystem::path> runs;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".tovik-replay") {
            runs.push_back(entry.path());
        }
    }
    // Names start with the UTC time: their order is their age.
    std::sort(runs.begin(), runs.end());
    // Leaves room for the new file: with `keep` 3 and five recordings, the three oldest go and two
    // stay. The name leaves the list even when the removal fails, so the loop ends.
    while (static_cast<int>(runs.size()) >= keep) {
        std::filesystem::remove(runs.front(), ec);
        runs.erase(runs.begin());
    }
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // The process id keeps two runs started in the same second apart. The path is only returned;
    // the file is not created here.
    return dir / ("run-" + std::string(stamp) + "-" + std::to_string(::getpid()) + ".tovik-replay");
}

} // namespace Engine::ReplayRun
