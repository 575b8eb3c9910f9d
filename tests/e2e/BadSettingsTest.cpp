// A build setting that cannot be used stops the game and the tools before anything starts: one
// line naming the setting (or the defaults file) and where its value came from; exit 2 when it
// came from --set, 1 from the defaults file or a TOVIK_ variable.
#include "common/AppProcess.h"
#include "common/TempDir.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"
#include "engine/sdl/GameRunner.h"
#include "kit/FrameworkRegistry.h"
#include "tools/PrefsTool.h"
#include "tools/SheetCommand.h"

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Selects the entry point that Run calls. The tests of the built binaries name their program
// instead.
enum class Tool { Game, Prefs, Sheet };
// Where the bad value is put: the whole defaults file (or a folder in its place), one entry of it
// (or the entry removed), the setting's environment variable, or --set.
enum class Source { WholeFile, Folder, FileEntry, RemovedEntry, Environment, Flag };

// One fault and its expected outcome. The key stays empty where the fault is the defaults file as
// a whole, and the value is empty as well where there is nothing to write, as for a folder.
struct Case {
    const char* what;
    Tool tool;
    Source source;
    std::string key;
    std::string value;
    int code;
    std::vector<std::string> says; // "{file}" is the defaults file
};

// A copy of the shipped assets' defaults file in a folder of its own, found through
// TOVIK_ASSETS_DIR, and variables set for one case only.
class BadSettingsTest : public ::testing::Test {
protected:
    // Reads the shipped defaults before Arrange points TOVIK_ASSETS_DIR at the copy; from then on
    // the variable names the temporary folder instead of the shipped one.
    void SetUp() override {
        m_Shipped = TestSupport::ReadFile(Engine::Assets::Root() / "config" / "build.json");
        ASSERT_FALSE(m_Shipped.empty());
        // Makes only the parent folder. The name build.json itself must stay free, because a case
        // may put either a file or a folder there.
        fs::create_directories(DefaultsFile().parent_path());
    }
    // Covers a test that does not call Clear itself, such as the one that runs the binaries and
    // leaves its cut defaults file behind.
    void TearDown() override { Clear(); }

    // Undoes Arrange, so that one case's fault cannot show up in the next. It leaves the config
    // folder in place, which the next Arrange needs and does not create.
    void Clear() {
        for (const std::string& name : m_Variables) {
            ::unsetenv(name.c_str());
        }
        m_Variables.clear();
        // remove_all, because the path may hold a folder, and because a path that does not exist
        // is no error for it: TearDown calls this again after the last case has been cleared.
        fs::remove_all(DefaultsFile());
    }

    // Changes the environment of the test process itself, which the code run in process then
    // reads. Setting variables through here is what lets Clear find and unset them.
    void SetVariable(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        m_Variables.push_back(name);
    }

    fs::path DefaultsFile() const { return m_Dir / "assets" / "config" / "build.json"; }

    // Puts the case's fault in place, except for a --set value, which GameArgs adds. It must run
    // before Run and be followed by Clear.
    void Arrange(const Case& c) {
        // Set for each source, so that a fault from --set or the environment also meets the copied
        // defaults and is the only fault present.
        SetVariable("TOVIK_ASSETS_DIR", (m_Dir / "assets").string());
        if (c.source == Source::Folder) {
            // A folder under the file's name. Returning here matters, since the write at the end
            // would need a regular file at the same path.
            fs::create_directory(DefaultsFile());
            return;
        }
        // The shipped text is parsed afresh for each case, so an entry changed or removed for one
        // case is back for the next. For Flag and Environment the shipped entries are written with
        // their values unchanged.
        boost::json::object defaults = boost::json::parse(m_Shipped).as_object();
        std::string text = boost::json::serialize(defaults);
        if (c.source == Source::WholeFile) {
            // Written as it stands, without a pass through the JSON library, because these texts
            // are meant not to be a JSON object.
            text = c.value;
        } else if (c.source == Source::FileEntry) {
            // The value goes in as a JSON string, numbers too: a body cap of 1023 is stored as
            // "1023" in quotes.
            defaults[c.key] = c.value;
            text = boost::json::serialize(defaults);
        } else if (c.source == Source::RemovedEntry) {
            defaults.erase(c.key);
            text = boost::json::serialize(defaults);
        } else if (c.source == Source::Environment) {
            // The variable's name comes from the same function the engine offers for it, while the
            // expected messages spell it out: secure_store.salt has to appear as
            // TOVIK_SECURE_STORE_SALT.
            SetVariable(Engine::BuildSettings::EnvironmentName(c.key), c.value);
        }
        TestSupport::WriteFile(DefaultsFile(), text);
    }

    // One headless frame keeps the run short should a bad setting be accepted after all. The value
    // is passed only for Flag, as in "--set web.timeout_ms=1e13"; the other sources have placed it
    // already.
    std::vector<std::string> GameArgs(const Case& c) const {
        std::vector<std::string> args = {"--headless", "--frames", "1", "--data-dir", (m_Dir / "data").string()};
        if (c.source == Source::Flag) {
            args.insert(args.end(), {"--set", c.key + "=" + c.value});
        }
        return args;
    }

    // Runs the tool inside the test process and returns its exit code, with the error text in err.
    // Standard output is collected apart and dropped, so a message sent there would fail the
    // checks on err.
    int Run(const Case& c, std::string& err) {
        std::ostringstream out;
        std::ostringstream errors;
        int code = -1;
        if (c.tool == Tool::Game) {
            code = Engine::GameRunner::Run("tovik-game", GameArgs(c), out, errors,
                                           &Tovik::RegisterFrameworkComponents);
        } else {
            // The tools run in the context they find, as their mains do.
            Engine::Context context;
            // Both commands are ordinary, valid requests, so the setting is the only thing left to
            // complain about.
            code = c.tool == Tool::Prefs
                       ? Tovik::PrefsTool::Run({"--data-dir", (m_Dir / "data").string(), "list"}, out, errors)
                       : _TovikModules::SheetCommand::Run(
                             {"url", "https://docs.google.com/spreadsheets/d/abc/edit#gid=0"}, out, errors, false);
        }
        err = errors.str();
        return code;
    }

    TestSupport::TempDir m_Dir;
    std::string m_Shipped;
    // Names set since the last Clear. A name may be listed twice without harm, as unsetting an
    // absent variable succeeds.
    std::vector<std::string> m_Variables;
};

// Fills in the path, which is known only at run time because the folder is temporary. Only the
// first marker is replaced, 6 being the length of "{file}"; a text without the marker comes back
// unchanged.
std::string Replaced(std::string text, const std::string& file) {
    if (size_t at = text.find("{file}"); at != std::string::npos) {
        text.replace(at, 6, file);
    }
    return text;
}

TEST_F(BadSettingsTest, EverySourceOfEveryFaultStopsTheStartWithOneLine) {
    // The right length and valid hexadecimal digits, so the capitals are the only thing wrong with
    // it.
    const std::string hex32(32, 'A');
    // Number cases sit close to their limits where they can: 1023 is one below 1024, 1073741825
    // one above 1073741824, and 1000001 one above 1000000. The NUL case passes the length 10, nine
    // characters of valid JSON and the NUL, because a string built from the literal alone would
    // stop before that byte and leave a valid object.
    const Case cases[] = {
        {"defaults file cut short", Tool::Game, Source::WholeFile, "", "{\"web.timeout_ms\": \"15", 1,
         {"tovik-game: build settings: {file} is not a JSON object"}},
        {"defaults file not an object", Tool::Game, Source::WholeFile, "", "[1, 2]", 1,
         {"{file} is not a JSON object"}},
        {"defaults file a NUL byte", Tool::Game, Source::WholeFile, "", std::string("{\"a\":\"b\"}\0", 10), 1,
         {"{file} is not a JSON object"}},
        {"salt from --set", Tool::Game, Source::Flag, "secure_store.salt", "zz", 2,
         {"build setting secure_store.salt (from --set) must be 8 bytes as 16 hexadecimal characters"}},
        {"salt from the environment", Tool::Game, Source::Environment, "secure_store.salt", "zz", 1,
         {"secure_store.salt (from TOVIK_SECURE_STORE_SALT) must be 8 bytes"}},
        {"salt from the file", Tool::Game, Source::FileEntry, "secure_store.salt", "zz", 1,
         {"secure_store.salt (from {file}) must be 8 bytes"}},
        {"salt missing", Tool::Game, Source::RemovedEntry, "secure_store.salt", "", 1,
         {"build setting secure_store.salt has no value: add it to {file} or set TOVIK_SECURE_STORE_SALT"}},
        {"pass phrase in capitals", Tool::Game, Source::Flag, "secure_store.cipher_pass_phrase", hex32, 2,
         {"secure_store.cipher_pass_phrase (from --set) must be 32 lowercase hexadecimal characters"}},
        {"cipher key short", Tool::Game, Source::Environment, "encrypted_prefs.key", "abcd", 1,
         {"encrypted_prefs.key (from TOVIK_ENCRYPTED_PREFS_KEY) must be 32 bytes as 64 hexadecimal"}},
        {"timeout past any deadline", Tool::Game, Source::Flag, "web.timeout_ms", "10000000000000", 2,
         {"web.timeout_ms (from --set) must be a whole number from 1 to 600000"}},
        {"timeout as a float", Tool::Game, Source::Flag, "web.timeout_ms", "1e13", 2,
         {"web.timeout_ms (from --set) must be a whole number from 1 to 600000"}},
        {"connect timeout zero", Tool::Game, Source::Environment, "web.connect_timeout_ms", "0", 1,
         {"web.connect_timeout_ms (from TOVIK_WEB_CONNECT_TIMEOUT_MS) must be a whole number from 1 to 600000"}},
        {"body cap under 1 KiB", Tool::Game, Source::FileEntry, "web.max_body_bytes", "1023", 1,
         {"web.max_body_bytes (from {file}) must be a whole number from 1024 to 1073741824"}},
        {"body cap over 1 GiB", Tool::Game, Source::Flag, "web.max_body_bytes", "1073741825", 2,
         {"web.max_body_bytes (from --set) must be a whole number from 1024 to 1073741824"}},
        {"init delay negative", Tool::Game, Source::Flag, "social.init_delay_ms", "-1", 2,
         {"social.init_delay_ms (from --set) must be a whole number from 0 to 600000"}},
        {"log entries past the cap", Tool::Game, Source::Environment, "support.log_max_entries", "1000001", 1,
         {"support.log_max_entries (from TOVIK_SUPPORT_LOG_MAX_ENTRIES) must be a whole number from 1 to 1000000"}},
        {"init outcome unknown", Tool::Game, Source::Flag, "social.init_outcome", "maybe", 2,
         {"social.init_outcome (from --set) must be succeed, fail or never"}},
        {"time server not http", Tool::Game, Source::Environment, "time_server.url", "gopher://127.0.0.1:70", 1,
         {"time_server.url (from TOVIK_TIME_SERVER_URL) must be an http or https address"}},
        {"font a device", Tool::Game, Source::Flag, "gui.font_file", "/dev/zero", 2,
         {"gui.font_file (from --set) names a file that cannot be used: /dev/zero: not a regular file"}},
        {"font unreadable to its end", Tool::Game, Source::Environment, "gui.font_file", "/proc/self/mem", 1,
         {"gui.font_file (from TOVIK_GUI_FONT_FILE) names a file that cannot be used: /proc/self/mem: "}},
        {"font a folder", Tool::Game, Source::FileEntry, "gui.font_file", "/", 1,
         {"gui.font_file (from {file}) names a file that cannot be used: /: not a regular file"}},
        {"prefs: defaults file cut short", Tool::Prefs, Source::WholeFile, "", "{", 1,
         {"tovik-prefs: build settings: {file} is not a JSON object"}},
        {"prefs: salt from the environment", Tool::Prefs, Source::Environment, "secure_store.salt", "zz", 1,
         {"tovik-prefs: build setting secure_store.salt (from TOVIK_SECURE_STORE_SALT) must be 8 bytes"}},
        {"sheet: defaults file a folder", Tool::Sheet, Source::Folder, "", "", 1,
         {"tovik-sheet: build settings: {file} cannot be read: not a regular file"}},
        {"sheet: timeout from the environment", Tool::Sheet, Source::Environment, "web.timeout_ms", "0", 1,
         {"tovik-sheet: build setting web.timeout_ms (from TOVIK_WEB_TIMEOUT_MS) must be a whole number"}},
        // The framework's layer has an address; the title's empty one overrides it.
        {"sheet: service address emptied", Tool::Sheet, Source::FileEntry, "sheet.service_url", "", 1,
         {"tovik-sheet: build setting sheet.service_url (from {file}) must be an http or https address"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(c);
        std::string err;
        EXPECT_EQ(Run(c, err), c.code) << err;
        // Exactly one newline means one finished line: a second message, or a line without its
        // end, fails here.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        for (const std::string& part : c.says) {
            // Each part must occur somewhere in the line, not at its start, so a case may leave
            // out the program's name.
            EXPECT_NE(err.find(Replaced(part, DefaultsFile().string())), std::string::npos) << err;
        }
        // A refused value is a secret as often as not: it is named, never shown.
        if (!c.value.empty() && (c.key.starts_with("secure_store") || c.key.starts_with("encrypted_prefs"))) {
            // Empty values are skipped by the condition above, since find returns 0 for an empty
            // string and the check would fail for no reason.
            EXPECT_EQ(err.find(c.value), std::string::npos) << err;
        }
        // Has to come before the next Arrange: a folder left at the file's path would block the
        // next write, and a variable left set would add a second fault.
        Clear();
    }
}

// The built binaries, for the faults that used to abort or hang them.
TEST_F(BadSettingsTest, TheBinariesStopAtOnceWithTheirOneLine) {
    // Half of the text leaves the object without its closing brace. Only the cases that pass the
    // assets variable to the program read this file.
    TestSupport::WriteFile(DefaultsFile(), m_Shipped.substr(0, m_Shipped.size() / 2));
    // Handed to single runs as NAME=value instead of being set in this process, so the cases
    // without it are not affected by the cut file.
    const std::string assets = "TOVIK_ASSETS_DIR=" + (m_Dir / "assets").string();
    const std::string data = (m_Dir / "data").string();
    const std::vector<std::string> run = {"--headless", "--frames", "5", "--data-dir", data};
    struct BinaryCase {
        const char* what;
        std::string app;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        std::string says;
    };
    // Appends to a copy, so run stays the plain argument list that other cases use as it is.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The code follows the source of the value here too: 2 for the cases with --set, 1 for those
    // where the variable or the defaults file is at fault.
    const BinaryCase cases[] = {
        {"a defaults file cut short", "tovik-game", run, {assets}, 1,
         "tovik-game: build settings: " + DefaultsFile().string() + " is not a JSON object"},
        {"a salt from --set", "tovik-game", with({"--set", "secure_store.salt=zz"}), {}, 2,
         "secure_store.salt (from --set) must be 8 bytes"},
        {"a pass phrase from the environment", "tovik-game", run, {"TOVIK_SECURE_STORE_KEY_PASS_PHRASE=x"}, 1,
         "secure_store.key_pass_phrase (from TOVIK_SECURE_STORE_KEY_PASS_PHRASE) must be 32 lowercase"},
        {"a timeout past any deadline", "tovik-game", with({"--set", "web.timeout_ms=10000000000000"}), {}, 2,
         "web.timeout_ms (from --set) must be a whole number from 1 to 600000"},
        // Declared beside the video player, which only the game's binary links in.
        {"a video cache of nothing", "tovik-game", with({"--set", "video.cache_mb=0"}), {}, 2,
         "video.cache_mb (from --set) must be a whole number from 1 to 16384"},
        {"a font that never ends", "tovik-game", with({"--set", "gui.font_file=/dev/zero"}), {}, 2,
         "gui.font_file (from --set) names a file that cannot be used: /dev/zero: not a regular file"},
        {"a font that cannot be read", "tovik-game", run, {"TOVIK_GUI_FONT_FILE=/proc/self/mem"}, 1,
         "gui.font_file (from TOVIK_GUI_FONT_FILE) names a file that cannot be used: /proc/self/mem"},
        {"prefs: a defaults file cut short", "tovik-prefs", {"--data-dir", data, "list"}, {assets}, 1,
         "tovik-prefs: build settings: " + DefaultsFile().string() + " is not a JSON object"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestSupport::AppRun r = TestSupport::RunApp(c.app, c.args, c.env, std::chrono::seconds(60));
        EXPECT_EQ(r.exitCode, c.code) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The data folder is shared by the cases and not emptied between them, so a database made
        // by one case fails this check in the later ones as well.
        EXPECT_FALSE(fs::exists(m_Dir / "data" / "settings.db")) << "nothing started";
    }
}

} // namespace
