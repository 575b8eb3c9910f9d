/*
 * Runs one command on a settings store (list, get, set or delete) or deciphers one record, and
 * returns the exit code. The command line is parsed into an Options, Check adds the command name
 * and the converted numbers, and Execute then only reads it. Execute opens the store and acts on
 * the keys but leaves closing to Run, which closes on the normal and on the exception path. The
 * build settings are checked before Execute, since the store's keys come from them. Results go to
 * out, complaints to err.
 */
#include "tools/PrefsTool.h"

#include "data/NumberText.h"
#include "data/SecurityLocalPrefs.h"
#include "data/StringCipher.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/CommandLine.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace Tovik {
namespace {

using Engine::PlayerPrefs;

// Filled in two steps: the parser writes the paths, flags and texts through references set up in
// Describe, then Check writes command, intValue and floatValue. Until Check has run, both numbers
// are still 0.
struct Options {
    std::filesystem::path dataDir;
    std::filesystem::path assets; // another title's assets: its salts and pass phrases
    std::string command;
    bool secure = false;
    // Only the kind flags of set change this; list and get take the kind from the store instead.
    PlayerPrefs::Kind kind = PlayerPrefs::Kind::String;
    std::string key; // KEY, or decipher's TEXT
    std::string value;
    int intValue = 0;
    float floatValue = 0;
};

// One line a value: backslash, tab and line breaks are escaped.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        // The backslash must be escaped too, or a stored backslash followed by the letter n would
        // look the same as a line break. With tabs turned into two characters, the tabs that list
        // prints between its columns cannot be confused with tabs in a key or value.
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The value as text, whatever its kind, with nothing deciphered. KindOf is dereferenced without a
// test, so the key must exist: list passes keys it got from Keys(), and get asks HasKey first.
std::string RawValue(const std::string& key) {
    switch (*PlayerPrefs::KindOf(key)) {
    case PlayerPrefs::Kind::Int:
        return NumberText::Format(PlayerPrefs::GetInt(key));
    case PlayerPrefs::Kind::Float:
        return NumberText::Format(PlayerPrefs::GetFloat(key));
    case PlayerPrefs::Kind::String:
        return PlayerPrefs::GetString(key);
    }
    // Reached only by a kind outside the three cases. Leaving out a default label lets a compiler
    // warn here when the enum grows.
    return {};
}

// The command line into `o`.
void Describe(CLI::App& app, Options& o) {
    Engine::CommandLine::Prepare(app);
    app.description("The stored settings of the game, for developers and support staff.");
    app.footer("DIR defaults to the game's persistent data folder; its settings file is DIR/settings.db.\n"
               "list prints key, kind and raw value, tab-separated (secure keys hashed, values enciphered).\n"
               "A VALUE that starts with a dash goes after --.");
    app.add_option("--data-dir", o.dataDir, "The data folder that holds settings.db")
        ->type_name("DIR")
        ->check(Engine::CommandLine::NonEmpty());
    app.add_option("--assets", o.assets,
                   "A title's assets folder: the store is read with its build settings (default: this package's)")
        ->type_name("DIR")
        ->check(CLI::ExistingDirectory);
    // Check takes the front of the chosen subcommands, which is valid only because one is required
    // here.
    app.require_subcommand(1);

    // The options keep references to the fields of o, and the flag callbacks below capture it, so
    // o must stay in place until parsing is over. Several subcommands bind the same fields, which
    // cannot clash because just one subcommand is accepted in a run.
    auto secure = [&o](CLI::App* sub) {
        sub->add_flag("--secure", o.secure, "The secure store: the key hashed, the value enciphered");
    };
    auto operand = [](CLI::App* sub, const char* name, const char* help, std::string& into) {
        sub->add_option(name, into, help)->required();
    };
    app.add_subcommand("list", "Every stored key with its kind and raw value");
    CLI::App* get = app.add_subcommand("get", "The value stored under KEY (exit 1 when there is none)");
    secure(get);
    operand(get, "KEY", "The key", o.key);
    CLI::App* set = app.add_subcommand("set", "Store VALUE under KEY (a string unless --int or --float)");
    secure(set);
    CLI::Option* asInt = set->add_flag_callback(
        "--int", [&o] { o.kind = PlayerPrefs::Kind::Int; }, "VALUE is a 32-bit integer");
    CLI::Option* asFloat = set->add_flag_callback(
        "--float", [&o] { o.kind = PlayerPrefs::Kind::Float; }, "VALUE is a number");
    CLI::Option* asString = set->add_flag_callback(
        "--string", [&o] { o.kind = PlayerPrefs::Kind::String; }, "VALUE is text (the default)");
    // An exclusion works in both directions, so three calls cover the three pairs: int with float,
    // int with string, float with string. Without them two flags could be given together and the
    // callback that ran last would decide the kind.
    asInt->excludes(asFloat)->excludes(asString);
    asFloat->excludes(asString);
    operand(set, "KEY", "The key", o.key);
    operand(set, "VALUE", "The value", o.value);
    CLI::App* del =
        app.add_subcommand("delete", "Delete what is stored under KEY (exit 1 when there is none)");
    secure(del);
    operand(del, "KEY", "The key", o.key);
    CLI::App* decipher = app.add_subcommand("decipher", "The plain text of an enciphered \"2...\" record");
    operand(decipher, "TEXT", "The record", o.key);
}

// What the parser cannot say: checks across flags and the numbers of `set`. A usage error's
// message, or nothing.
std::optional<std::string> Check(const CLI::App& app, Options& o) {
    // Check fills o as well as judging it. Execute chooses its branch by this name, so it must be
    // stored before any return below.
    o.command = app.get_subcommands().front()->get_name();
    // --data-dir belongs to the app and not to a subcommand, so the parser accepts it together
    // with decipher.
    if (o.command == "decipher" && !o.dataDir.empty()) {
        return "decipher reads no data folder";
    }
    if (o.command == "set" && o.kind == PlayerPrefs::Kind::Int) {
        // Converted before the store is opened, so a VALUE that is no number ends as a usage error
        // and no settings file is touched. With --int, the text 12 leaves 12 in intValue, while
        // abc gives no value and is quoted in the message.
        std::optional<int> value = NumberText::Parse<int>(o.value);
        if (!value) {
            return "'" + o.value + "' is not a 32-bit integer";
        }
        o.intValue = *value;
    } else if (o.command == "set" && o.kind == PlayerPrefs::Kind::Float) {
        std::optional<float> value = NumberText::Parse<float>(o.value);
        if (!value) {
            return "'" + o.value + "' is not a number";
        }
        o.floatValue = *value;
    }
    return std::nullopt;
}

// An empty dataDir means the option was not given, because the parser refuses an empty DIR. With
// --data-dir saves the result is saves/settings.db.
std::filesystem::path SettingsFile(const Options& o) {
    return (o.dataDir.empty() ? Engine::Application::PersistentDataPath() : o.dataDir) / "settings.db";
}

// Turns the outcome of writing the store into an exit code. PlayerPrefs::Save takes no path, so
// file serves the message alone.
int Save(const std::filesystem::path& file, std::ostream& err) {
    if (!PlayerPrefs::Save()) {
        err << "tovik-prefs: cannot save " << file.string() << "\n";
        return 1;
    }
    return 0;
}

int Execute(const Options& o, std::ostream& out, std::ostream& err) {
    // Deciphering needs no store, so it is finished before a settings path is worked out or a file
    // opened.
    if (o.command == "decipher") {
        std::optional<std::string> plain = StringCipher::DecryptMarked(o.key);
        if (!plain) {
            err << "tovik-prefs: the text does not decipher (it must start with \""
                << StringCipher::FORMAT_MARK << "\" and come from a build with the same key)\n";
            return 1;
        }
        out << *plain << "\n";
        return 0;
    }

    std::filesystem::path file = SettingsFile(o);
    std::error_code ec;
    bool exists = std::filesystem::exists(file, ec);
    // Reading never creates a settings file.
    if (!exists && (o.command == "list" || o.command == "get" || o.command == "delete")) {
        // A missing file counts as an empty store: list succeeds and prints nothing, while get and
        // delete report the missing key with 1. Only set goes on from here without a file.
        if (o.command == "list") {
            return 0;
        }
        err << "tovik-prefs: nothing stored under " << o.key << " (no settings file at " << file.string()
            << ")\n";
        return 1;
    }
    // Only a writing command moves a bad file aside, as the game would; reading leaves it for
    // support staff to look at.
    const bool writing = o.command == "set" || o.command == "delete";
    // The store's own log lines would repeat what the tool says below.
    Engine::Debug::SetConsoleOutput(false);
    PlayerPrefs::OpenResult opened =
        PlayerPrefs::Open(file, writing ? PlayerPrefs::OpenMode::Repair : PlayerPrefs::OpenMode::Inspect);
    Engine::Debug::SetConsoleOutput(true);
    // Read and MovedAside go on to the command; the other two end here with 1. After MovedAside a
    // set still stores its value, and a delete still looks for its key.
    switch (opened.status) {
    case PlayerPrefs::OpenStatus::Read:
        break;
    case PlayerPrefs::OpenStatus::CannotRead:
        err << "tovik-prefs: cannot read " << file.string() << ": " << opened.reason
            << (opened.reason.find("locked") != std::string::npos ? " (is the game running?)" : "") << "\n";
        return 1;
    case PlayerPrefs::OpenStatus::Unreadable:
        err << "tovik-prefs: " << file.string() << " is not a readable settings file (" << opened.reason
            << "); it is left as it is (the game, or a set or delete, moves it aside)\n";
        return 1;
    case PlayerPrefs::OpenStatus::MovedAside:
        err << "tovik-prefs: " << file.string() << " was not a readable settings file (" << opened.reason
            << "); moved to " << opened.aside.string() << ", starting a new one\n";
        break;
    }

    if (o.command == "list") {
        for (const std::string& key : PlayerPrefs::Keys()) {
            out << Escaped(key) << '\t' << PlayerPrefs::KindName(*PlayerPrefs::KindOf(key)) << '\t'
                << Escaped(RawValue(key)) << "\n";
        }
        return 0;
    }

    const std::string& key = o.key;
    if (o.command == "get") {
        std::string value;
        bool found = false;
        if (o.secure) {
            // The secure lookup hands back just a string, so an empty one counts as nothing
            // stored. The plain branch asks HasKey, so there an empty stored string is printed as
            // an empty line with exit code 0.
            value = SecurityLocalPrefs::GetSecurityValue(key);
            found = !value.empty();
        } else if (PlayerPrefs::HasKey(key)) {
            value = RawValue(key);
            found = true;
        }
        if (!found) {
            err << "tovik-prefs: nothing stored under " << key << (o.secure ? " in the secure store" : "")
                << "\n";
            return 1;
        }
        // Printed as it is, unlike in list: a line break inside a string comes out as a real one.
        out << value << "\n";
        return 0;
    }

    if (o.command == "delete") {
        // Secure entries sit in the same PlayerPrefs under another name. Once the name is
        // translated, HasKey and DeleteKey serve both stores, while the messages keep the name the
        // user typed.
        std::string stored = o.secure ? SecurityLocalPrefs::StoredKeyName(key) : key;
        if (!PlayerPrefs::HasKey(stored)) {
            err << "tovik-prefs: nothing stored under " << key << (o.secure ? " in the secure store" : "")
                << "\n";
            return 1;
        }
        PlayerPrefs::DeleteKey(stored);
        return Save(file, err);
    }

    // set
    const std::string& text = o.value;
    // Check has already converted the numbers for these two kinds, so the text in o.value is used
    // only by the string branch.
    if (o.kind == PlayerPrefs::Kind::Int) {
        o.secure ? SecurityLocalPrefs::SetInt(key, o.intValue) : PlayerPrefs::SetInt(key, o.intValue);
    } else if (o.kind == PlayerPrefs::Kind::Float) {
        o.secure ? SecurityLocalPrefs::SetFloat(key, o.floatValue) : PlayerPrefs::SetFloat(key, o.floatValue);
    } else {
        o.secure ? SecurityLocalPrefs::SetString(key, text) : PlayerPrefs::SetString(key, text);
    }
    return Save(file, err);
}

} // namespace

int PrefsTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"", "tovik-prefs"};
    Options o;
    Describe(app, o);
    // A value here means the run ends with the command line, and it is the exit code. Check must
    // come after this, since it asks the app which subcommand was parsed.
    if (std::optional<int> done = Engine::CommandLine::Parse(app, args, out, err)) {
        return *done;
    }
    if (std::optional<std::string> bad = Check(app, o)) {
        return Engine::CommandLine::UsageError(app.get_name(), *bad, err);
    }
    try {
        // Another title's settings have to be in place before the check below, so that the check
        // and the keys Execute uses belong to the same title.
        if (!o.assets.empty()) {
            Engine::Assets::SetRoot(o.assets);
            Engine::BuildSettings::Load(o.assets / "config" / "build.json");
        }
        // The store's keys come from the build settings: a bad one stops the tool before it
        // reads or writes anything.
        int code = Engine::BuildSettings::CheckForStart(err, "tovik-prefs");
        if (code == 0) {
            code = Execute(o, out, err);
        }
        // Also runs when the check failed and no store was opened. The handler below repeats it,
        // because an exception skips this line.
        PlayerPrefs::Close();
        return code;
    } catch (const std::exception& e) {
        PlayerPrefs::Close();
        err << "tovik-prefs: " << e.what() << "\n";
        return 1;
    }
}

} // namespace Tovik
