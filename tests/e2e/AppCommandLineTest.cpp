// Every app's command line follows the same conventions, checked on the built binaries.
#include "common/AppProcess.h"
#include "common/TempDir.h"

#include "engine/core/CommandLine.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using TestSupport::AppRun;
using TestSupport::RunApp;

// Ends a usage error. The newline is part of it, so the ends_with check below also proves that
// nothing is printed after the hint.
constexpr const char* HINT = "Run with --help for more information.\n";

// The flag without a value must come last in missingValue: the test takes back() as the flag the
// message has to name, so "import a.csv --asset x.json --type" expects "--type: ".
struct App {
    std::string name;
    // A flag of this app that takes a value, given without one.
    std::vector<std::string> missingValue;
    // A run that writes its result on standard output.
    std::vector<std::string> writes;
};

class AppCommandLine : public testing::Test {
protected:
    std::vector<App> Apps() {
        const std::string csv = (m_Dir / "a.csv").string();
        // The unnamed stream closes at the end of the statement, so the file is complete before an
        // app reads it.
        std::ofstream(csv) << "a,b\n1,2\n";
        const std::string data = (m_Dir / "data").string();
        // Stores k first, so that the later "get k" has a value to print and really tries to
        // write.
        EXPECT_EQ(RunApp("tovik-prefs", {"--data-dir", data, "set", "k", "v"}).exitCode, 0);
        return {
            {"tovik-prefs", {"--data-dir"}, {"--data-dir", data, "get", "k"}},
            {"tovik-sheet", {"import", csv, "--asset", "x.json", "--type"}, {"rows", csv}},
            {"tovik-devserver", {"--port"}, {"--port", "0"}},
            {"tovik-game", {"--headless", "--scene"}, {"--help"}},
        };
    }

    // Counts newlines, so a last line without one is not counted. A usage error gives 2, the
    // message and HINT; a failed write gives 1.
    static size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

    TestSupport::TempDir m_Dir;
};

TEST_F(AppCommandLine, HelpVersionUsageErrorsAndFailedWritesAreTheSameInEveryApp) {
    const std::string version(Engine::CommandLine::TovikVersion());
    for (const App& app : Apps()) {
        SCOPED_TRACE(app.name);
        const std::string prefix = app.name + ": ";

        AppRun help = RunApp(app.name, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("Usage: " + app.name), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");

        AppRun shown = RunApp(app.name, {"--version"});
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(shown.out, app.name + " " + version + "\n");
        EXPECT_EQ(shown.err, "");

        AppRun unknown = RunApp(app.name, {"--no-such-flag"});
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err, prefix + "The following argument was not expected: --no-such-flag\n" + HINT);

        AppRun missing = RunApp(app.name, app.missingValue);
        const std::string flag = app.missingValue.back();
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_EQ(missing.out, "");
        EXPECT_TRUE(missing.err.starts_with(prefix + flag + ": ")) << missing.err;
        EXPECT_TRUE(missing.err.ends_with(HINT)) << missing.err;
        EXPECT_EQ(Lines(missing.err), 2u) << missing.err;

        for (const auto& args : {std::vector<std::string>{"--help"}, app.writes}) {
            SCOPED_TRACE(testing::PrintToString(args));
            // On Linux /dev/full refuses writes as a full disk would. The arguments are valid
            // here, so the code is 1 rather than the 2 of a usage error, and no hint follows the
            // message.
            AppRun full = RunApp(app.name, args, {}, std::chrono::seconds(60), {}, "/dev/full");
            EXPECT_EQ(full.exitCode, 1);
            EXPECT_TRUE(full.err.starts_with(prefix + "cannot write the output")) << full.err;
            EXPECT_EQ(Lines(full.err), 1u) << full.err;
        }
    }
}

} // namespace
