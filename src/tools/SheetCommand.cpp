/*
 * Reads CSV rows from a file or a sheet link and either prints them as JSON or maps them into a
 * configuration asset file. Run parses the command line, checks the build settings and picks the
 * command; the import commands find their Import instance by type name in Importers. Import checks
 * the asset first, then gets the rows, maps them in memory and replaces the file last, so a
 * failure on the way leaves the old asset in place. AdjustLoad follows the same path with its own
 * loader. A progress bar may occupy the error stream's line and is cleared before other text.
 */
#include "tools/SheetCommand.h"

#include "data/JsonConvert.h"

#include "data/JsonDotNetModule.h"
#include "engine/core/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/CommandLine.h"
#include "services/notifications/NotificationData.h"
#include "tools/AdjustEventSheet.h"
#include "tools/GoogleSheetToCSV.h"
#include "tools/GoogleSheetUtility.h"
#include "tools/VantelEditorHelper.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

namespace _TovikModules {
namespace {

namespace fs = std::filesystem;

// A bar on standard error, redrawn only when the shown percentage changes.
class ProgressBar {
public:
    // The caller decides whether a bar is wanted. A disabled one can still be passed to ReadFile
    // and never draws.
    ProgressBar(std::ostream& err, bool enabled) : m_Err(err), m_Enabled(enabled) {}
    ~ProgressBar() { Finish(); }

    void Show(std::string_view stage, size_t done, size_t total) {
        // An empty total has no percentage, and returning here also keeps the division below away
        // from zero.
        if (!m_Enabled || total == 0) {
            return;
        }
        // Rounded down: 3 of 8 gives 37 percent, and 37 * 30 / 100 fills 11 of the 30 places,
        // leaving 19 dots. done must not exceed total, or the number of dots would go below zero
        // and turn into a huge size in the cast.
        int percent = static_cast<int>(done * 100 / total);
        if (percent == m_Percent && stage == m_Stage) {
            return;
        }
        m_Percent = percent;
        m_Stage = stage;
        constexpr int WIDTH = 30;
        int filled = percent * WIDTH / 100;
        // The carriage return draws over the previous bar. The padding starts the bar in the same
        // column for stage names of up to seven letters: "reading" gets one space, a four-letter
        // name four. Longer names still get one space.
        m_Err << '\r' << stage << std::string(8 - std::min<size_t>(stage.size(), 7), ' ') << '['
              << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(WIDTH - filled), '.') << "] " << percent << "%"
              << std::flush;
        m_Drawn = true;
    }

    // Wipes the bar's line with a carriage return and the terminal's erase-to-end sequence.
    // m_Drawn makes a second call do nothing, so callers can finish early, before printing a
    // message, and the destructor can call it again. It also keeps the sequence out of the output
    // when no bar was drawn.
    void Finish() {
        if (m_Drawn) {
            m_Err << "\r\033[K" << std::flush;
            m_Drawn = false;
        }
    }

private:
    std::ostream& m_Err;
    bool m_Enabled;
    bool m_Drawn = false;
    // No real percentage is -1, so the first call with a total always draws, even at 0 percent.
    int m_Percent = -1;
    std::string m_Stage;
};

// Files this large get a progress bar on a terminal.
constexpr uintmax_t PROGRESS_MIN_BYTES = 4 << 20;

// The whole file as bytes, or nothing after a message on err. An empty file is a success and gives
// an empty string. The bar is only fed here; on success it stays on screen for the caller's next
// stage.
std::optional<std::string> ReadFile(const fs::path& path, std::ostream& err, ProgressBar& bar) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    // Opening a directory as a stream can succeed, so it is ruled out separately. The test comes
    // last because this form of is_directory throws on an error, and by then the size has been
    // read without one.
    if (!in || ec || fs::is_directory(path)) {
        err << "tovik-sheet: cannot read " << path.string() << (ec ? ": " + ec.message() : std::string())
            << "\n";
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<size_t>(size));
    size_t done = 0;
    constexpr size_t CHUNK = 1 << 20;
    // Read in pieces of 1 MiB so that the bar can move: a file of 2.5 MiB takes three reads, the
    // last of 0.5 MiB. The loop stops early when a read brings nothing, for example because the
    // file became shorter after its size was taken.
    while (done < text.size()) {
        in.read(text.data() + done, static_cast<std::streamsize>(std::min(CHUNK, text.size() - done)));
        if (in.gcount() <= 0) {
            break;
        }
        done += static_cast<size_t>(in.gcount());
        bar.Show("reading", done, text.size());
    }
    // A part of a file is never returned, since a table cut off in the middle could still parse as
    // a shorter one. The bar is cleared first so that the message starts on an empty line.
    if (done != text.size() || in.bad()) {
        bar.Finish();
        err << "tovik-sheet: cannot read " << path.string() << ": short read\n";
        return std::nullopt;
    }
    // A file saved with a UTF-8 byte order mark would otherwise carry it into the first header cell.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

// Writes one JSON array of arrays on a single line: a row with the cells a and b followed by a row
// without cells becomes [["a","b"],[]], and no rows at all become []. Success is not returned;
// callers look at the state of out afterwards.
void WriteRows(const CsvRows& rows, std::ostream& out) {
    std::string buffer;
    buffer.reserve(1 << 20);
    buffer += '[';
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            buffer += ',';
        }
        buffer += '[';
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (c > 0) {
                buffer += ',';
            }
            Tovik::JsonDetail::AppendJsonString(buffer, rows[r][c]);
        }
        buffer += ']';
        // Checked after each row, at 4096 bytes below the reserved 1 MiB, so that a short row
        // still fits without the buffer growing. A longer row is not cut; the buffer grows for it
        // and is then written out.
        if (buffer.size() > (1 << 20) - 4096) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    buffer += "]\n";
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // Flushing here brings a write error into the stream's state before the caller tests it.
    out.flush();
}

// Shared by the writer and the cleanup: RemoveStaleTemporaries recognises leftovers by this mark,
// so the two must agree on the name's form.
constexpr std::string_view TEMP_MARK = ".tmp-";

// Written beside the target, synced, then renamed over it: a crash leaves the old file or the new one.
bool WriteAtomically(const fs::path& path, const std::string& text, std::ostream& err) {
    // The temporary keeps the target's folder, because a rename can replace a file in one step
    // only within one file system. The process id keeps two imports of the same asset from writing
    // to one temporary.
    fs::path temp = path;
    temp += std::string(TEMP_MARK) + std::to_string(::getpid());
    std::string why;
    // Notes the step together with errno, so it must be called right after the call that failed.
    // It returns false to fit at the end of the || chains below.
    auto failed = [&](const std::string& step) {
        why = step + ": " + std::strerror(errno);
        return false;
    };
    FILE* f = std::fopen(temp.c_str(), "wb");
    // Each step runs only while ok is true, so a null f never reaches fwrite, fflush or fsync.
    bool ok = f != nullptr || failed("cannot create " + temp.string());
    ok = ok && (std::fwrite(text.data(), 1, text.size(), f) == text.size() ||
                failed("cannot write " + temp.string()));
    // fflush hands the stdio buffer to the system and fsync then puts it on the disk. The other
    // way round, bytes still in the buffer would miss the sync, and the rename could come before
    // the data.
    ok = ok && (std::fflush(f) == 0 || failed("cannot write " + temp.string()));
    ok = ok && (::fsync(::fileno(f)) == 0 || failed("cannot sync " + temp.string()));
    // The file is closed even after a failed step. Testing ok last keeps the first reason from
    // being replaced by a later one from fclose.
    if (f != nullptr && std::fclose(f) != 0 && ok) {
        ok = failed("cannot write " + temp.string());
    }
    std::error_code ec;
    if (ok) {
        fs::rename(temp, path, ec);
        if (ec) {
            ok = false;
            why = "cannot rename " + temp.string() + " over it: " + ec.message();
        }
    }
    if (!ok) {
        // When fopen failed there is no temporary of ours to remove. A failed removal is ignored,
        // and why already holds the message of a failed rename, so ec can be used again.
        if (f != nullptr) {
            fs::remove(temp, ec);
        }
        err << "tovik-sheet: cannot write " << path.string() << " (" << why << "); it is unchanged\n";
    }
    return ok;
}

// The sheet's rows through the sheet proxy, blocking; the reason on standard error when none came.
std::optional<CsvRows> DownloadRows(const std::string& link, bool skipFirstLine, std::ostream& err) {
    std::string address;
    try {
        // Throws for a link it cannot take apart, which ends here before any request is sent.
        address = GoogleSheetToCSV::ParseGoogleSheetUrl(link);
    } catch (const std::exception& e) {
        err << "tovik-sheet: " << e.what() << "\n";
        return std::nullopt;
    }
    Engine::Debug::Log("DownloadCSV: " + address);
    // Blocks until the request is over. ReadDownload turns the response into either rows or an
    // error text, and only a missing rows value counts as failure.
    GoogleSheetToCSV::DownloadOutcome outcome = GoogleSheetToCSV::ReadDownload(
        Engine::WebClient::SendBlocking(VantelEditorHelper::GetWebRequestCsvFromAuthUrl(address)),
        skipFirstLine);
    if (!outcome.rows) {
        err << "tovik-sheet: " << outcome.error << "\n";
    }
    return std::move(outcome.rows);
}

// An import killed before its rename leaves "<asset>.tmp-<pid>" behind; one whose process is gone
// is removed. A live process's file is another import at work and is left alone.
void RemoveStaleTemporaries(const fs::path& asset, std::ostream& err) {
    // A bare file name has an empty parent path, which cannot be listed, so the current folder
    // stands in for it.
    const fs::path folder = asset.has_parent_path() ? asset.parent_path() : fs::path(".");
    const std::string prefix = asset.filename().string() + std::string(TEMP_MARK);
    std::error_code ec;
    // With the error code form, a folder that cannot be opened gives an empty loop, so the cleanup
    // does not stop the import.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.size() == prefix.size() || !entry.is_regular_file(ec)) {
            continue;
        }
        std::string_view digits = std::string_view(name).substr(prefix.size());
        pid_t pid = 0;
        auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // The rest of the name must be a positive number to its last character: for x.json,
        // x.json.tmp-412 qualifies and x.json.tmp-412a does not. Zero and negative ids are refused
        // because kill takes them as process groups. Signal 0 sends nothing and only tests the
        // process; ESRCH alone means it is gone, while a refused permission means it is alive
        // under another user. errno is read right after kill, so this order must stay.
        if (parsed != std::errc() || end != digits.data() + digits.size() || pid <= 0 || pid == ::getpid() ||
            ::kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        if (fs::remove(entry.path(), ec)) {
            err << "tovik-sheet: removed " << entry.path().string()
                << ", left by an import that did not finish\n";
        }
    }
}

// Members of the asset text that the type does not have: they would be dropped by the rewrite,
// which means --type names the wrong type.
void UnknownMembers(const boost::json::value& text, const boost::json::value& known, const std::string& path,
                    std::vector<std::string>& out) {
    // Walks both trees side by side and collects the paths found only in text, such as
    // listData[2].extra. Values that are not both objects or both arrays are not compared, so a
    // differing number or string is not reported.
    if (text.is_object() && known.is_object()) {
        for (const auto& [key, value] : text.as_object()) {
            std::string at = path.empty() ? std::string(key) : path + "." + std::string(key);
            if (const boost::json::value* mapped = known.as_object().if_contains(key)) {
                UnknownMembers(value, *mapped, at, out);
            } else {
                out.push_back(std::move(at));
            }
        }
    } else if (text.is_array() && known.is_array()) {
        const auto& a = text.as_array();
        const auto& b = known.as_array();
        // Elements are paired by index, and only as far as the shorter array goes.
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            UnknownMembers(a[i], b[i], path + "[" + std::to_string(i) + "]", out);
        }
    }
}

// Where an import gets its rows and where they go. Run sets either csv or link, and a non-empty
// link is what Import goes by. An empty list means that no field was named.
struct ImportArgs {
    fs::path csv;
    // When set, the rows come from this sheet link through the sheet proxy instead of csv.
    std::string link;
    fs::path asset;
    std::string list;
    std::string type;
};

// The asset file read into its type; false (with the reason on err) when it does not read or
// holds members the type does not have.
template <class Asset>
bool ReadAsset(const fs::path& path, std::string_view type, Asset& asset, std::ostream& err) {
    // ReadFile needs a bar, but the asset is read without showing one.
    ProgressBar bar(err, false);
    std::optional<std::string> assetText = ReadFile(path, err, bar);
    if (!assetText) {
        return false;
    }
    std::vector<std::string> unknown;
    try {
        // The text is read into a tree, the tree into the typed asset, and the asset is turned
        // back into a tree. A member in the first tree but not in the second is one the type did
        // not take up. This also catches a wrong type that reads without an exception.
        boost::json::value tree = Tovik::JsonDotNetModule().Read(*assetText);
        Tovik::JsonConvert::ReadInto(tree, asset);
        UnknownMembers(tree, Tovik::JsonConvert::ToValue(asset), "", unknown);
    } catch (const std::exception& e) {
        err << "tovik-sheet: " << path.string() << " is not a readable asset: " << e.what() << "\n";
        return false;
    }
    if (!unknown.empty()) {
        err << "tovik-sheet: " << path.string() << " has members that " << type
            << " does not have (is --type right?):";
        for (const std::string& member : unknown) {
            err << ' ' << member;
        }
        err << "; it is unchanged\n";
        return false;
    }
    // Cleanup waits until the asset has proved readable, and comes before this run writes a
    // temporary of its own.
    RemoveStaleTemporaries(path, err);
    return true;
}

template <class Asset>
int Import(const ImportArgs& args, std::ostream& out, std::ostream& err, bool terminal) {
    Tovik::JsonDotNetModule json;
    Asset asset{};
    if (!ReadAsset(args.asset, args.type, asset, err)) {
        return SheetCommand::EXIT_FAILED;
    }
    // Stays null when --list is not given, and the mapping then chooses the list itself. A name
    // that is given but not found ends the import before any rows are read or downloaded.
    const void* list = nullptr;
    if (!args.list.empty()) {
        list = GoogleSheetUtility::FindListField(asset, args.list);
        if (list == nullptr) {
            err << "tovik-sheet: the asset has no list of records named \"" << args.list << "\"\n";
            return SheetCommand::EXIT_FAILED;
        }
    }

    std::error_code ec;
    // For a file that cannot be measured, file_size returns the largest possible value, which
    // switches the bar on. That does no harm: ReadFile then fails and reports it before anything
    // is drawn. With a link there is no csv, so the size is not asked for.
    ProgressBar progress(err,
                         terminal && args.link.empty() && fs::file_size(args.csv, ec) >= PROGRESS_MIN_BYTES);
    CsvRows rows;
    if (!args.link.empty()) {
        // The first line is kept for both sources, as the import commands offer no
        // --skip-first-line.
        std::optional<CsvRows> downloaded = DownloadRows(args.link, false, err);
        if (!downloaded) {
            err << "tovik-sheet: " << args.asset.string() << " is unchanged\n";
            return SheetCommand::EXIT_FAILED;
        }
        rows = std::move(*downloaded);
    } else {
        std::optional<std::string> csvText = ReadFile(args.csv, err, progress);
        if (!csvText) {
            return SheetCommand::EXIT_FAILED;
        }
        // Parsing reports no steps of its own, so 0 of 1 just shows the stage's name at 0 percent.
        progress.Show("parsing", 0, 1);
        rows = GoogleSheetToCSV::ParseCSV(*csvText, false);
    }
    const std::string assetName = args.asset.stem().string();
    // Works on the asset in memory. Every outcome but Imported returns below without writing, so
    // whatever was changed in the asset by then is dropped.
    ImportOutcome outcome = GoogleSheetUtility::ParseCSVToConfigAsset(
        rows, asset, assetName, {}, list,
        [&](size_t done, size_t total) { progress.Show("mapping", done, total); });
    progress.Finish();
    switch (outcome.status) {
    case ImportOutcome::Status::Imported:
        break;
    case ImportOutcome::Status::BadCell:
        err << "tovik-sheet: import aborted at " << outcome.error << "; " << args.asset.string()
            << " is unchanged\n";
        return SheetCommand::EXIT_FAILED;
    case ImportOutcome::Status::NoListField:
        err << "tovik-sheet: the asset has no list of records to import into\n";
        return SheetCommand::EXIT_FAILED;
    case ImportOutcome::Status::NoRows:
        err << "tovik-sheet: " << (args.link.empty() ? args.csv.string() : args.link) << " has no rows\n";
        return SheetCommand::EXIT_FAILED;
    }
    // The first point where the asset file can change. The count is printed only after the new
    // file is in place.
    if (!WriteAtomically(args.asset, json.ToJson(asset) + "\n", err)) {
        return SheetCommand::EXIT_FAILED;
    }
    out << assetName << " Change Count: " << outcome.changeCount << "\n";
    return SheetCommand::EXIT_OK;
}

// The attribution table refilled from its own sheet link through the sheet proxy.
int AdjustLoad(const fs::path& assetPath, std::ostream& out, std::ostream& err) {
    Tovik::JsonDotNetModule json;
    AdjustAnalyticEventConfig config;
    if (!ReadAsset(assetPath, "AdjustAnalyticEventConfig", config, err)) {
        return SheetCommand::EXIT_FAILED;
    }
    // A copy, because LoadData refills listData and the change count needs the rows from before.
    const std::vector<AdjustAnalyticEventConfig::Param> previous = config.listData;
    std::string error;
    if (!AdjustEventSheet::LoadData(config, error)) {
        err << "tovik-sheet: " << error << "; " << assetPath.string() << " is unchanged\n";
        return SheetCommand::EXIT_FAILED;
    }
    if (!WriteAtomically(assetPath, json.ToJson(config) + "\n", err)) {
        return SheetCommand::EXIT_FAILED;
    }
    out << assetPath.stem().string()
        << " Change Count: " << GoogleSheetUtility::CalculateChange(&previous, &config.listData) << "\n";
    return SheetCommand::EXIT_OK;
}

// The online commands print their own outcome; the log lines of the download would repeat it.
struct QuietLog {
    QuietLog() { Engine::Debug::SetConsoleOutput(false); }
    ~QuietLog() { Engine::Debug::SetConsoleOutput(true); }
};

using Importer = int (*)(const ImportArgs&, std::ostream&, std::ostream&, bool);

// Maps the values of --type to instances of Import, built on the first call. Run takes the
// accepted names from here, so a new type needs one entry, plus its name in the help footer, which
// is written by hand.
const std::map<std::string, Importer, std::less<>>& Importers() {
    static const std::map<std::string, Importer, std::less<>> importers = {
        {"AdjustAnalyticEventConfig", &Import<AdjustAnalyticEventConfig>},
        {"NotificationData", &Import<NotificationData>},
    };
    return importers;
}

} // namespace

int SheetCommand::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      bool terminal) {
    CLI::App app{
        "The designers' sheet tool: CSV files read into rows, sheet links taken apart, rows imported "
        "into a configuration asset file.",
        "tovik-sheet"};
    Engine::CommandLine::Prepare(app);
    app.require_subcommand(1);
    app.footer("types: AdjustAnalyticEventConfig, NotificationData");
    std::string file;
    std::string link;
    bool skip = false;
    ImportArgs importArgs;
    std::string asset;
    std::vector<std::string> types;
    // Handed to IsMember below, so the parser refuses a type without an importer and the lookup at
    // the end of Run cannot miss.
    for (const auto& [name, importer] : Importers()) {
        types.push_back(name);
    }
    auto skipFlag = [&skip](CLI::App* sub) {
        sub->add_flag("--skip-first-line", skip, "Leave out the first line");
    };
    // Both import commands bind the same variables. asset is a plain string shared with
    // adjust-load as well, and is copied into importArgs only once the command is known.
    auto importFlags = [&](CLI::App* sub) {
        sub->add_option("--type", importArgs.type, "The asset's type")
            ->required()
            ->type_name("TYPE")
            ->check(CLI::IsMember(types));
        sub->add_option("--asset", asset, "The configuration asset to fill")
            ->required()
            ->type_name("ASSET.json")
            ->check(Engine::CommandLine::NonEmpty());
        sub->add_option("--list", importArgs.list, "The list of records to fill (default: the first)")
            ->type_name("FIELD")
            ->check(Engine::CommandLine::NonEmpty());
    };
    CLI::App* rows =
        app.add_subcommand("rows", "The rows of FILE as one compact JSON array of arrays of strings");
    rows->add_option("FILE", file, "A CSV file")->required();
    skipFlag(rows);
    CLI::App* url = app.add_subcommand(
        "url", "The document id, the sheet id (empty when the link has none) and the CSV export address");
    url->add_option("LINK", link, "A sheet link")->required();
    CLI::App* import = app.add_subcommand("import", "Fill a list of records of ASSET.json from FILE's rows");
    import->add_option("FILE", file, "A CSV file")->required();
    importFlags(import);
    CLI::App* download =
        app.add_subcommand("download", "The sheet's rows through the sheet proxy, as compact JSON like rows");
    download->add_option("LINK", link, "A sheet link")->required();
    skipFlag(download);
    CLI::App* importUrl = app.add_subcommand("import-url", "Download, then the same import");
    importUrl->add_option("LINK", link, "A sheet link")->required();
    importFlags(importUrl);
    CLI::App* adjustLoad = app.add_subcommand(
        "adjust-load", "The attribution table's own sheet (its adjustEventConfigUrl) into its listData");
    adjustLoad->add_option("--asset", asset, "The attribution table")
        ->required()
        ->type_name("ASSET.json")
        ->check(Engine::CommandLine::NonEmpty());

    // The command line comes first, so wrong arguments are reported without regard to the build
    // settings.
    if (std::optional<int> done = Engine::CommandLine::Parse(app, args, out, err)) {
        return *done;
    }
    // The addresses and limits of every command are build settings: checked before any is used.
    if (const int code = Engine::BuildSettings::CheckForStart(err, "tovik-sheet"); code != 0) {
        return code;
    }
    const std::string command = app.get_subcommands().front()->get_name();
    if (command == "rows") {
        std::error_code ec;
        ProgressBar bar(err, terminal && fs::file_size(file, ec) >= PROGRESS_MIN_BYTES);
        std::optional<std::string> text = ReadFile(file, err, bar);
        if (!text) {
            return EXIT_FAILED;
        }
        // The rows go to standard output, which may be the same terminal, so the bar's line is
        // cleared first.
        bar.Finish();
        WriteRows(GoogleSheetToCSV::ParseCSV(*text, skip), out);
        // WriteRows has flushed, so a full disk or a closed pipe shows in the stream and becomes a
        // failure code.
        return out ? EXIT_OK : EXIT_FAILED;
    }
    if (command == "url") {
        std::string address;
        try {
            // Done before any output, so a bad link prints nothing on out rather than one or two
            // of the three lines.
            address = GoogleSheetToCSV::ParseGoogleSheetUrl(link);
        } catch (const std::exception& e) {
            err << "tovik-sheet: " << e.what() << "\n";
            return EXIT_FAILED;
        }
        // One line each, in a fixed order. A link without a sheet id gives an empty second line,
        // so the address is still the third.
        out << GoogleSheetToCSV::GetDocId(link) << "\n"
            << GoogleSheetToCSV::GetSheetId(link).value_or("") << "\n"
            << address << "\n";
        return EXIT_OK;
    }
    if (command == "download") {
        // Stops the address that DownloadRows logs from appearing on the console; messages written
        // to err still come through.
        QuietLog quiet;
        std::optional<CsvRows> downloaded = DownloadRows(link, skip, err);
        if (!downloaded) {
            return EXIT_FAILED;
        }
        WriteRows(*downloaded, out);
        return out ? EXIT_OK : EXIT_FAILED;
    }
    if (command == "adjust-load") {
        QuietLog quiet;
        return AdjustLoad(asset, out, err);
    }
    // import, import-url
    importArgs.asset = asset;
    // Only one source is filled in. Import takes a non-empty link as the sign to download, so a
    // file import must leave link empty.
    if (command == "import-url") {
        importArgs.link = link;
    } else {
        importArgs.csv = file;
    }
    // The import's own log lines would repeat what the tool prints.
    QuietLog quiet;
    return Importers().at(importArgs.type)(importArgs, out, err, terminal);
}

} // namespace _TovikModules
