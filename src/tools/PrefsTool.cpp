#include "tools/PrefsTool.h"

#include "data/NumberText.h"
#include "data/SecurityLocalPrefs.h"
#include "data/StringCipher.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/store/BuildSettings.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace Tovik {
namespace {

using Engine::PlayerPrefs;

struct Options {
    std::filesystem::path dataDir;
    std::string command;
    bool secure = false;
    PlayerPrefs::Kind kind = PlayerPrefs::Kind::String;
    std::vector<std::string> operands;
    int intValue = 0;
    float floatValue = 0;
};

struct BadArguments {
    std::string reason;
};

// One line a value: backslash, tab and line breaks are escaped.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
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

std::string RawValue(const std::string& key) {
    switch (*PlayerPrefs::KindOf(key)) {
    case PlayerPrefs::Kind::Int:
        return NumberText::Format(PlayerPrefs::GetInt(key));
    case PlayerPrefs::Kind::Float:
        return NumberText::Format(PlayerPrefs::GetFloat(key));
    case PlayerPrefs::Kind::String:
        return PlayerPrefs::GetString(key);
    }
    return {};
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    size_t i = 0;
    while (i < args.size() && args[i].starts_with("--data-dir")) {
        if (args[i] == "--data-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                throw BadArguments{"--data-dir needs a folder"};
            }
            o.dataDir = args[i + 1];
            i += 2;
        } else if (args[i].starts_with("--data-dir=") && args[i].size() > 11) {
            o.dataDir = args[i].substr(11);
            ++i;
        } else {
            throw BadArguments{"unknown option " + args[i]};
        }
    }
    if (i >= args.size()) {
        throw BadArguments{"no command"};
    }
    o.command = args[i++];
    bool kindGiven = false;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            o.operands.insert(o.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (a == "--secure" && o.command != "list" && o.command != "decipher") {
            o.secure = true;
        } else if ((a == "--int" || a == "--float" || a == "--string") && o.command == "set") {
            if (kindGiven) {
                throw BadArguments{"give one of --int, --float, --string"};
            }
            kindGiven = true;
            o.kind = a == "--int"     ? PlayerPrefs::Kind::Int
                     : a == "--float" ? PlayerPrefs::Kind::Float
                                      : PlayerPrefs::Kind::String;
        } else if (a.starts_with("--")) {
            throw BadArguments{"unknown option " + a + " for " + o.command};
        } else {
            o.operands.push_back(a);
        }
    }
    size_t wanted = 0;
    if (o.command == "list") {
        wanted = 0;
    } else if (o.command == "get" || o.command == "delete" || o.command == "decipher") {
        wanted = 1;
    } else if (o.command == "set") {
        wanted = 2;
    } else {
        throw BadArguments{"unknown command " + o.command};
    }
    if (o.operands.size() != wanted) {
        throw BadArguments{o.command + " takes " + std::to_string(wanted) + " argument" +
                           (wanted == 1 ? "" : "s")};
    }
    if (o.command == "decipher" && !o.dataDir.empty()) {
        throw BadArguments{"decipher reads no data folder"};
    }
    if (o.command == "set" && o.kind == PlayerPrefs::Kind::Int) {
        std::optional<int> value = NumberText::Parse<int>(o.operands[1]);
        if (!value) {
            throw BadArguments{"'" + o.operands[1] + "' is not a 32-bit integer"};
        }
        o.intValue = *value;
    } else if (o.command == "set" && o.kind == PlayerPrefs::Kind::Float) {
        std::optional<float> value = NumberText::Parse<float>(o.operands[1]);
        if (!value) {
            throw BadArguments{"'" + o.operands[1] + "' is not a number"};
        }
        o.floatValue = *value;
    }
    return o;
}

std::filesystem::path SettingsFile(const Options& o) {
    return (o.dataDir.empty() ? Engine::Application::PersistentDataPath() : o.dataDir) / "settings.db";
}

int Save(const std::filesystem::path& file, std::ostream& err) {
    if (!PlayerPrefs::Save()) {
        err << "tovik-prefs: cannot save " << file.string() << "\n";
        return 1;
    }
    return 0;
}

int Execute(const Options& o, std::ostream& out, std::ostream& err) {
    if (o.command == "decipher") {
        std::optional<std::string> plain = StringCipher::DecryptMarked(o.operands[0]);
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
        if (o.command == "list") {
            return 0;
        }
        err << "tovik-prefs: nothing stored under " << o.operands[0] << " (no settings file at "
            << file.string() << ")\n";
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

    const std::string& key = o.operands[0];
    if (o.command == "get") {
        std::string value;
        bool found = false;
        if (o.secure) {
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
        out << value << "\n";
        return 0;
    }

    if (o.command == "delete") {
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
    const std::string& text = o.operands[1];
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

const char* PrefsTool::Usage() {
    return "usage: tovik-prefs [--data-dir DIR] list\n"
           "       tovik-prefs [--data-dir DIR] get [--secure] KEY\n"
           "       tovik-prefs [--data-dir DIR] set [--secure] [--int|--float|--string] KEY VALUE\n"
           "       tovik-prefs [--data-dir DIR] delete [--secure] KEY\n"
           "       tovik-prefs decipher TEXT\n"
           "DIR defaults to the game's persistent data folder; its settings file is DIR/settings.db.\n"
           "list prints key, kind and raw value, tab-separated (secure keys hashed, values enciphered).\n";
}

int PrefsTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << Usage();
        return 0;
    }
    try {
        const Options options = Parse(args);
        // The store's keys come from the build settings: a bad one stops the tool before it
        // reads or writes anything.
        int code = Engine::BuildSettings::CheckForStart(err, "tovik-prefs");
        if (code == 0) {
            code = Execute(options, out, err);
        }
        PlayerPrefs::Close();
        return code;
    } catch (const BadArguments& bad) {
        PlayerPrefs::Close();
        err << "tovik-prefs: " << bad.reason << "\n" << Usage();
        return 2;
    } catch (const std::exception& e) {
        PlayerPrefs::Close();
        err << "tovik-prefs: " << e.what() << "\n";
        return 1;
    }
}

} // namespace Tovik
