/*
 * Runs the tovik-sim command line with its two subcommands. "run" reads the model, the services
 * configuration and an optional timeline, checks them, plays the players through SimRun and writes
 * either a summary or, for a shard, raw counts tagged with the run's identity. "merge" reads such
 * counts back, insists that they form one complete run, and writes the same summary through
 * WriteSummary. Run returns 0 on success, 1 when input or output fails, and 2 when the command
 * line itself is wrong.
 */
#include "tools/sim/SimTool.h"

#include "data/NumberText.h"
#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/SceneFields.h"
#include "services/ServicesConfig.h"
#include "services/abtest/AnalyticABTestModule.h"
#include "tools/sim/SimChart.h"
#include "tools/sim/SimCounts.h"
#include "tools/sim/SimModel.h"
#include "tools/sim/SimRun.h"
#include "tools/sim/SimStore.h"
#include "tools/sim/SimTimeline.h"

#include <CLI/CLI.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

#ifndef TOVIK_VERSION
// Printed by --version when the build defines no version.
#define TOVIK_VERSION "unknown"
#endif

namespace Tovik::Sim {

namespace {

// Written by a shard run and looked up by merge in each folder, so both must use the same name.
constexpr const char* COUNTS_FILE = "counts.csv";

// A mistake in the options that the parser cannot express as a rule. Run catches it and returns 2,
// unlike SimError, which stands for bad input files and ends in 1.
struct UsageError {
    std::string message;
};

// Gives nullopt when the file cannot be opened; an empty file gives an empty string, which is left
// to the parsers to judge.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Errors inside the services configuration, named by file and field.
class ConfigContext final : public Engine::FieldContext {
public:
    explicit ConfigContext(std::string file) : m_File(std::move(file)) {}
    [[noreturn]] void Fail(const std::string& reason) const override {
        throw SimError(m_File + ": " + (fieldPath.empty() ? std::string() : fieldPath + ": ") + reason);
    }
    // Nothing is loaded later that a field could wait for, so the callback runs at once.
    void Defer(std::function<void()> resolve) override { resolve(); }
    // There is no scene here, so no name leads to an object.
    Engine::GameObject* Resolve(std::string_view) const override { return nullptr; }

private:
    std::string m_File;
};

ServicesConfig LoadConfig(const std::filesystem::path& file, const std::string& text) {
    // With an error code, parse reports a syntax error through ec instead of throwing, so it can
    // be rethrown as a SimError that names the file.
    boost::system::error_code ec;
    boost::json::value tree = boost::json::parse(text, ec);
    if (ec) {
        throw SimError(file.string() + ": not JSON (" + ec.message() + ")");
    }
    ServicesConfig config;
    ConfigContext ctx(file.string());
    Engine::ReadDescribed(config, tree, ctx);
    return config;
}

// Hands every test to a scratch A/B service once, as the hub's start-up would, and fails with the
// service's own error lines when one is refused; players then only see valid tests.
void CheckTests(const std::filesystem::path& file, const std::vector<ABTestConfig>& tests) {
    std::vector<std::string> errors;
    // The handler holds a reference to errors, so it has to be removed before this function
    // returns. Only error lines starting with "AB " are collected; other messages pass by.
    const int handler = Engine::Debug::AddMessageHandler([&errors](std::string_view message, std::string_view, Engine::LogType type) {
        if (type == Engine::LogType::Error && message.starts_with("AB ")) {
            errors.emplace_back(message);
        }
    });
    // Refused tests are only logged in the editor; elsewhere the service would stop the process.
    const bool wasEditor = Engine::Application::IsEditor();
    Engine::Application::SetEditor(true);
    // A throwaway store, so nothing the trial set-up writes reaches a player.
    SimStore scratch;
    AnalyticABTestModule ab(scratch);
    for (const ABTestConfig& test : tests) {
        ab.SetUpTest(test, 0, false, nullptr);
    }
    // Both process-wide changes are undone before the throw below, so a refused test leaves
    // neither the editor flag nor the handler behind.
    Engine::Application::SetEditor(wasEditor);
    Engine::Debug::RemoveMessageHandler(handler);
    if (!errors.empty()) {
        std::string text = file.string() + ": the A/B service refuses a test:";
        for (const std::string& e : errors) {
            text += "\n  " + e;
        }
        throw SimError(text);
    }
}


// The progress of the players on a terminal, redrawn in place.
class Progress {
public:
    // Drawn only when stderr is a terminal, so redirected logs stay free of redraws and the result
    // table on out is not mixed with the bar.
    Progress(int64_t total, const std::atomic<int64_t>& done, bool enabled)
        : m_Total(total), m_Done(done), m_Enabled(enabled && isatty(STDERR_FILENO)) {}
    void Draw() {
        if (!m_Enabled || m_Total <= 0) {
            return;
        }
        // The workers keep raising the counter while this reads it. A slightly old value only
        // makes the bar lag, so relaxed order is enough.
        const int64_t done = std::min(m_Total, m_Done.load(std::memory_order_relaxed));
        const int width = 40;
        // Integer division rounds down: 250 of 1000 players fill 250 * 40 / 1000 = 10 of the 40
        // cells and show 25%. The bar is full only once every player is done.
        const int filled = static_cast<int>(done * width / m_Total);
        // The carriage return goes back to the start of the line, so each draw covers the last
        // one.
        std::fprintf(stderr, "\r[%s%s] %3d%%  %lld/%lld players", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(width - filled), '.').c_str(), static_cast<int>(done * 100 / m_Total),
                     static_cast<long long>(done), static_cast<long long>(m_Total));
        std::fflush(stderr);
    }
    void Finish() {
        if (m_Enabled && m_Total > 0) {
            // The last tick may have come before the last players finished, so one more draw shows
            // the final count before the line is closed.
            Draw();
            std::fputc('\n', stderr);
        }
    }

private:
    int64_t m_Total;
    const std::atomic<int64_t>& m_Done;
    bool m_Enabled;
};

// Reports a failure on err itself, so callers only have to turn false into exit code 1.
bool WriteText(const std::filesystem::path& file, const std::string& text, std::ostream& err) {
    std::string error;
    if (!Engine::WriteFileAtomically(file, text, error)) {
        err << "tovik-sim: cannot write " << file.string() << ": " << error << "\n";
        return false;
    }
    return true;
}

bool MakeDirectory(const std::filesystem::path& dir, std::ostream& err) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is fine. The second test catches a path that exists but is not
    // a folder.
    if (ec || !std::filesystem::is_directory(dir)) {
        err << "tovik-sim: cannot make the folder " << dir.string() << (ec ? ": " + ec.message() : std::string()) << "\n";
        return false;
    }
    return true;
}

// summary.csv, summary.png and the table on out.
int WriteSummary(const SimCounts& counts, const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
    // Short-circuits, so no file is tried when the folder could not be made.
    if (!MakeDirectory(dir, err) || !WriteText(dir / "summary.csv", counts.SummaryCsv(), err)) {
        return 1;
    }
    std::string error;
    if (!SimChart::Write(counts, dir / "summary.png", error)) {
        err << "tovik-sim: cannot write " << (dir / "summary.png").string() << ": " << error << "\n";
        return 1;
    }
    // Printed only after both files are written, so a table on out means the summary is complete
    // on disk.
    out << counts.Table();
    out << "Wrote " << (dir / "summary.csv").string() << " and " << (dir / "summary.png").string() << "\n";
    return 0;
}

// The option parser writes straight into these fields, so the object must outlive the parse. An
// empty model, config, timeline or shard means the option was not given.
struct RunOptions {
    int64_t players = 0;
    int days = 0;
    uint64_t seed = 0;
    std::string model;
    std::string config;
    std::string timeline;
    std::string shard;
    int jobs = 1;
    std::string out;
};

// Everything is read and checked before the first player runs, so bad input fails early and leaves
// no output folder. Throws UsageError for option mistakes and returns 1 for files it cannot read,
// parse or write.
int RunCommand(const RunOptions& o, CLI::App& cmd, std::ostream& out, std::ostream& err) {
    const bool isTimeline = !o.timeline.empty();
    // These cannot be marked as required in the parser, because a timeline takes their place.
    if (!isTimeline && (cmd.count("--players") == 0 || cmd.count("--days") == 0)) {
        throw UsageError{"run needs --players and --days, or --timeline"};
    }
    int shard = 1;
    int shards = 1;
    const bool isShard = !o.shard.empty();
    if (isShard) {
        const size_t slash = o.shard.find('/');
        std::optional<int> k = NumberText::Parse<int>(o.shard.substr(0, slash));
        // "2/5" gives shard 2 of 5. Without a slash the whole text is tried as K and N stays
        // empty, so "2" is refused, as are "0/5" and "6/5".
        std::optional<int> n = slash == std::string::npos ? std::nullopt : NumberText::Parse<int>(o.shard.substr(slash + 1));
        if (!k || !n || *n < 1 || *k < 1 || *k > *n) {
            throw UsageError{"--shard: expected K/N with 1 <= K <= N, got \"" + o.shard + "\""};
        }
        shard = *k;
        shards = *n;
    }

    const std::filesystem::path modelFile =
        o.model.empty() ? Engine::Assets::Root() / "config" / "sim-model.json" : std::filesystem::path(o.model);
    const std::filesystem::path configFile =
        o.config.empty() ? Engine::Assets::Root() / "config" / "services.json" : std::filesystem::path(o.config);
    // The texts are kept whole because they are used twice: parsed below, then hashed into the
    // run's identity. Reading once ensures that the hash belongs to the bytes that were simulated.
    std::optional<std::string> modelText = ReadFile(modelFile);
    if (!modelText) {
        err << "tovik-sim: cannot read the model " << modelFile.string() << "\n";
        return 1;
    }
    std::optional<std::string> configText = ReadFile(configFile);
    if (!configText) {
        err << "tovik-sim: cannot read the services configuration " << configFile.string() << "\n";
        return 1;
    }
    std::optional<std::string> timelineText;
    if (isTimeline) {
        timelineText = ReadFile(o.timeline);
        if (!timelineText) {
            err << "tovik-sim: cannot read the timeline " << o.timeline << "\n";
            return 1;
        }
    }
    SimModel model;
    ServicesConfig config;
    std::optional<SimTimeline> timeline;
    try {
        model = SimModel::Parse(*modelText, modelFile.string());
        config = LoadConfig(configFile, *configText);
        // Comes before any player is built, so a refused test is reported once rather than by each
        // player.
        CheckTests(configFile, config.abTestConfigs);
        if (isTimeline) {
            timeline = SimTimeline::Parse(*timelineText, o.timeline);
        }
    } catch (const SimError& e) {
        err << "tovik-sim: " << e.what() << "\n";
        return 1;
    } catch (const Engine::SceneLoadError& e) {
        err << "tovik-sim: " << e.what() << "\n";
        return 1;
    }

    RunIdentity identity;
    // With a timeline, the number of players and days comes from its content, as the options for
    // them are excluded.
    identity.players = timeline ? static_cast<int64_t>(timeline->players.size()) : o.players;
    identity.days = timeline ? timeline->days : o.days;
    identity.seed = o.seed;
    // The hashes let merge tell whether shards came from the same inputs without having the files
    // at hand.
    identity.model = HashBytes(*modelText);
    identity.config = HashBytes(*configText);
    identity.timeline = timeline ? HashBytes(*timelineText) : 0;
    identity.shard = shard;
    identity.shards = shards;

    SimSetup setup;
    // The setup only points at model and config. Both are locals of this function and outlive the
    // call to Players, which joins its threads before returning.
    setup.model = &model;
    setup.tests = &config.abTestConfigs;
    setup.bundleVersion = config.bundleVersion;
    setup.isNoAds = config.IsNoAds;
    setup.seed = o.seed;
    setup.days = identity.days;

    // Without --shard this is slice 1 of 1, the whole run. Shard 2/4 of 1000 players gets 250 up
    // to but not including 500.
    const auto [begin, end] = SimRun::ShardRange(identity.players, shard, shards);
    std::atomic<int64_t> done{0};
    Progress progress(end - begin, done, true);
    SimCounts counts = SimRun::Players(setup, timeline ? &*timeline : nullptr, begin, end, o.jobs, done,
                                       [&progress] { progress.Draw(); });
    progress.Finish();

    const std::filesystem::path dir(o.out);
    // A shard's sums are only part of the result, so it writes raw counts with the identity and
    // leaves the summary to merge.
    if (isShard) {
        if (!MakeDirectory(dir, err) || !WriteText(dir / COUNTS_FILE, counts.RawCsv(identity), err)) {
            return 1;
        }
        out << "Shard " << shard << "/" << shards << ": players " << begin << " to " << end - 1 << " in "
            << (dir / COUNTS_FILE).string() << "\n";
        return 0;
    }
    return WriteSummary(counts, dir, out, err);
}

// The first folder sets the run's identity, the number of shards and the rows; each later one must
// agree before it is added. The order of the folders does not matter, but each shard has to appear
// exactly once. Nothing is written until all checks have passed.
int MergeCommand(const std::vector<std::string>& dirs, const std::string& outDir, std::ostream& out, std::ostream& err) {
    std::optional<SimCounts> total;
    RunIdentity first;
    std::vector<bool> seen;
    for (const std::string& dir : dirs) {
        const std::filesystem::path file = std::filesystem::path(dir) / COUNTS_FILE;
        std::optional<std::string> text = ReadFile(file);
        if (!text) {
            err << "tovik-sim: cannot read " << file.string() << "\n";
            return 1;
        }
        RunIdentity identity;
        try {
            SimCounts counts = SimCounts::ParseRaw(*text, file.string(), identity);
            if (!total) {
                first = identity;
                // One flag per shard of the run, sized from the first file rather than from the
                // number of folders, so absent shards can be named.
                seen.assign(static_cast<size_t>(identity.shards), false);
                total = std::move(counts);
            } else {
                if (!identity.SameRun(first)) {
                    err << "tovik-sim: " << file.string() << " is a shard of another run (" << identity.Text()
                        << ", not " << first.Text() << ")\n";
                    return 1;
                }
                // Checked before the loop, which uses one index for both sets of rows.
                if (counts.RowCount() != total->RowCount()) {
                    err << "tovik-sim: " << file.string() << " has other variants than the first shard\n";
                    return 1;
                }
                for (size_t i = 0; i < counts.RowCount(); ++i) {
                    // Keys are compared position by position, so the same variants in another
                    // order are refused too.
                    if (!(counts.Key(i) == total->Key(i))) {
                        err << "tovik-sim: " << file.string() << " has other variants than the first shard\n";
                        return 1;
                    }
                }
                total->Add(counts);
            }
        } catch (const SimError& e) {
            err << "tovik-sim: " << e.what() << "\n";
            return 1;
        }
        // Shards count from 1 and flags from 0. A repeated shard has already been added by now,
        // but returning here drops that total unwritten.
        if (seen[static_cast<size_t>(identity.shard - 1)]) {
            err << "tovik-sim: shard " << identity.shard << "/" << identity.shards << " is given twice (again in "
                << file.string() << ")\n";
            return 1;
        }
        seen[static_cast<size_t>(identity.shard - 1)] = true;
    }
    std::string missing;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i]) {
            // With shards 1 and 3 of 4 given, the message lists "2/4, 4/4".
            missing += (missing.empty() ? "" : ", ") + std::to_string(i + 1) + "/" + std::to_string(seen.size());
        }
    }
    if (!missing.empty()) {
        err << "tovik-sim: shards missing: " << missing << "\n";
        return 1;
    }
    // At least one folder is required by the parser, so total is set by the time it is read here.
    return WriteSummary(*total, outDir, out, err);
}

} // namespace

int SimTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"What-if simulator: the framework's own ad pacing, A/B draw and retention counters over "
                 "simulated players, on a manual clock stepping one second at a time.",
                 "tovik-sim"};
    app.set_version_flag("--version", std::string("tovik-sim ") + TOVIK_VERSION);
    // Exactly one subcommand is demanded, which is why a command other than run can be taken for
    // merge below.
    app.require_subcommand(1);

    RunOptions run;
    CLI::App* runCmd = app.add_subcommand("run", "Simulate players and write DIR/summary.csv and DIR/summary.png");
    runCmd->add_option("--players", run.players, "Number of simulated players")->check(CLI::Range(int64_t{1}, int64_t{1} << 40));
    runCmd->add_option("--days", run.days, "Days since install to simulate")->check(CLI::Range(1, 3650));
    runCmd->add_option("--seed", run.seed, "Seed; each player's stream comes from (seed, player index)")->required();
    runCmd->add_option("--model", run.model, "Model JSON (default: the assets' config/sim-model.json)");
    runCmd->add_option("--config", run.config, "Services configuration with the A/B tests (default: config/services.json)");
    CLI::Option* timelineOpt =
        runCmd->add_option("--timeline", run.timeline, "CSV of real session timelines in place of the model's players");
    // Giving either option together with --timeline is a parse error, so the counts cannot
    // contradict the recorded players.
    runCmd->get_option("--players")->excludes(timelineOpt);
    runCmd->get_option("--days")->excludes(timelineOpt);
    runCmd->add_option("--shard", run.shard, "Run slice K of N (K from 1) and write DIR/counts.csv for merge");
    runCmd->add_option("--jobs", run.jobs, "Threads to run the players on")->check(CLI::Range(1, 1024));
    runCmd->add_option("--out", run.out, "Output folder")->required();

    std::vector<std::string> mergeDirs;
    std::string mergeOut;
    CLI::App* mergeCmd = app.add_subcommand("merge", "Add the shards' counts up to the summary of one run");
    mergeCmd->add_option("dirs", mergeDirs, "Output folders of the shards")->required();
    mergeCmd->add_option("--out", mergeOut, "Output folder")->required();

    try {
        // CLI11 takes a vector of arguments last first and consumes it from the back. The
        // program's name must not be among them.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive as a ParseError, with exit code 0; their text goes to
        // out and counts as success.
        if (e.get_exit_code() == 0) {
            return app.exit(e, out, err);
        }
        err << "tovik-sim: " << e.what() << "\nRun with --help for more information.\n";
        return 2;
    }
    // The framework's own information lines (one A/B draw per player) would drown the table.
    const Engine::LogType filter = Engine::Debug::FilterLogType();
    Engine::Debug::SetFilterLogType(Engine::LogType::Warning);
    int code = 0;
    try {
        code = runCmd->parsed() ? RunCommand(run, *runCmd, out, err) : MergeCommand(mergeDirs, mergeOut, out, err);
    } catch (const UsageError& e) {
        err << "tovik-sim: " << e.message << "\nRun with --help for more information.\n";
        code = 2;
    }
    // Put back after a usage error as well, since the filter is process-wide and outlives this
    // call.
    Engine::Debug::SetFilterLogType(filter);
    return code;
}

} // namespace Tovik::Sim
