/*
 * Checks the sheet commands by calling SheetCommand::Run inside the test process, with string
 * streams standing in for the terminal. Each test works in its own folder, and the helper Run
 * empties both streams first, so they hold just the latest command's text. The checks rest on
 * three exit codes: 0 for success, 1 for files or data that cannot be used, and 2 for wrong
 * arguments. The import tests also compare the asset on disk before and after, because a refused
 * import must leave it as it was.
 */
#include "tools/SheetCommand.h"

#include "common/TestLog.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"

#include <boost/json.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using _TovikModules::SheetCommand;
namespace fs = std::filesystem;

namespace {

class SheetCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        m_Dir = fs::temp_directory_path() / ("tovik_sheet_" + std::to_string(::getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by a run that crashed could have the same name;
        // its files would upset the file count checked below.
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    // Binary mode keeps bytes such as \r\n exactly as given. The stream is a temporary that closes
    // at the end of its statement, so the file is complete when its path is returned.
    fs::path Write(const std::string& name, const std::string& text) {
        std::ofstream(m_Dir / name, std::ios::binary) << text;
        return m_Dir / name;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Run(std::vector<std::string> args) {
        m_Out.str("");
        m_Err.str("");
        return SheetCommand::Run(args, m_Out, m_Err, false);
    }

    TestSupport::LogCapture m_Log;
    fs::path m_Dir;
    std::ostringstream m_Out, m_Err;
};

} // namespace

TEST_F(SheetCommandTest, RowsPrintsOneJsonArrayOfRows) {
    fs::path csv = Write("s.csv", "a,b\r\n\"x,\r\ny\",\"it\"\"s\\\\x\"\r\n");
    ASSERT_EQ(Run({"rows", csv.string()}), 0) << m_Err.str();
    // The quoted cell keeps its comma, and its \r\n becomes \n. The doubled quote comes out as an
    // apostrophe and the backslashes are dropped. The line break that ends the file opens one more
    // row, holding a single empty cell.
    EXPECT_EQ(boost::json::parse(m_Out.str()), boost::json::parse(R"([["a","b"],["x,\ny","it'sx"],[""]])"));
    ASSERT_EQ(Run({"rows", "--skip-first-line", csv.string()}), 0);
    EXPECT_EQ(boost::json::parse(m_Out.str()).as_array().size(), 2u);
    // The explicit length of 3 covers a, the control character and the tab. There is no line break
    // at the end, so only one row comes out.
    Write("ctl.csv", std::string("a\x01\t", 3));
    ASSERT_EQ(Run({"rows", (m_Dir / "ctl.csv").string()}), 0);
    EXPECT_EQ(m_Out.str(), "[[\"a\\u0001\\t\"]]\n");
    Write("bom.csv", "\xEF\xBB\xBFname\nx");
    ASSERT_EQ(Run({"rows", (m_Dir / "bom.csv").string()}), 0);
    // The three leading bytes are a UTF-8 byte order mark. Left in the first cell, they would keep
    // the header from matching a field called name.
    EXPECT_EQ(m_Out.str(), "[[\"name\"],[\"x\"]]\n");
}

TEST_F(SheetCommandTest, UrlPrintsIdsAndExportAddress) {
    Engine::Context context; // this test's clock and settings end with it, even when it fails
    Engine::BuildSettings::Set("sheet.service_url", "https://sheets.test/");
    ASSERT_EQ(Run({"url", "https://h/spreadsheets/d/DOC/edit#gid=9"}), 0);
    // The lines are the document id, the sheet id and the export address. The address starts with
    // the configured service, not with the link's own host.
    EXPECT_EQ(m_Out.str(), "DOC\n9\nhttps://sheets.test/spreadsheets/d/DOC/export?format=csv&gid=9\n");
    ASSERT_EQ(Run({"url", "https://h/spreadsheets/d/DOC/edit"}), 0);
    // Without a gid the second line stays but is empty, so the address is still on the third line,
    // and the gid parameter is left out of it.
    EXPECT_EQ(m_Out.str(), "DOC\n\nhttps://sheets.test/spreadsheets/d/DOC/export?format=csv\n");
}

TEST_F(SheetCommandTest, ImportRewritesTheAssetOnlyWhenEveryCellReads) {
    fs::path asset = Write("Events.json", R"({"gameNameAndroid":"A","listData":[{"gameEvent":"old"}]})");
    // Headers match fields loosely: "Game Event" finds gameEvent, and "(live)" does not stop the
    // second column from matching. The row holding just a comma has no text in either cell and is
    // not counted, which leaves 1.
    fs::path good = Write("good.csv", "Game Event,Adjust Android Event Id (live)\nPlayLevel,abc\n,\n");
    ASSERT_EQ(
        Run({"import", good.string(), "--type", "AdjustAnalyticEventConfig", "--asset", asset.string()}), 0)
        << m_Err.str();
    EXPECT_EQ(m_Out.str(), "Events Change Count: 1\n");
    auto written = boost::json::parse(Read(asset));
    EXPECT_EQ(written.at("gameNameAndroid"), "A");
    // The list is replaced, not extended: "old" is gone. The sheet has no iOS column, so that
    // field is written as an empty string.
    EXPECT_EQ(written.at("listData"),
              boost::json::parse(
                  R"([{"gameEvent":"PlayLevel","adjustAndroidEventId":"abc","adjustIosEventId":""}])"));

    fs::path notifications = Write("NotificationData.json", R"({"listMgs":["m"]})");
    const std::string before = Read(notifications);
    // "soon" is not a number. It stands on the file's third line in the second column, and the
    // header counts as row 1, hence row 3, column B. The valid row before it is not written
    // either.
    fs::path bad = Write("bad.csv", "message,time\nok,1\nhi,soon\n");
    EXPECT_EQ(Run({"import", bad.string(), "--type", "NotificationData", "--asset", notifications.string(),
                   "--list", "listInfo"}),
              1);
    EXPECT_NE(m_Err.str().find("row 3, column B (\"time\")"), std::string::npos) << m_Err.str();
    EXPECT_EQ(Read(notifications), before);
    // The entries of listMgs are plain strings, not records with fields that columns could fill,
    // so the import is refused.
    EXPECT_EQ(Run({"import", good.string(), "--type", "NotificationData", "--asset", notifications.string(),
                   "--list", "listMgs"}),
              1);
    EXPECT_EQ(Read(notifications), before);
    // The four are the two assets and the two CSV files.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 4); // no temporary left
}

// The rewrite keeps only the members the type has: an asset of another type would lose the rest.
TEST_F(SheetCommandTest, ImportRefusesAnAssetWithMembersTheTypeDoesNotHave) {
    fs::path csv = Write("s.csv", "message,time\nhi,1\n");
    struct Case {
        const char* asset;
        const char* named;
    };
    // The first asset has foreign members at the top level, and both are named. The second has one
    // inside a record, so the message gives its path: colour in entry 0 of listInfo.
    const Case cases[] = {
        {R"({"gameNameAndroid":"A","listData":[{"gameEvent":"x"}]})", "gameNameAndroid listData"},
        {R"({"listMgs":[],"listInfo":[{"message":"a","colour":3}]})", "listInfo[0].colour"},
    };
    for (const Case& c : cases) {
        fs::path asset = Write("Asset.json", c.asset);
        EXPECT_EQ(Run({"import", csv.string(), "--type", "NotificationData", "--asset", asset.string()}), 1)
            << c.asset;
        EXPECT_NE(m_Err.str().find(std::string("does not have (is --type right?): ") + c.named),
                  std::string::npos)
            << m_Err.str();
        EXPECT_EQ(Read(asset), c.asset);
    }
}

TEST_F(SheetCommandTest, ImportRemovesTemporariesOfDeadImportsAndSaysWhyAWriteFailed) {
    fs::path asset = Write("Events.json", R"({"listData":[]})");
    fs::path csv = Write("s.csv", "Game Event\nPlayLevel\n");
    // Gives a process id that is known to be dead. The child leaves through _exit, which skips the
    // exit handlers and buffered output it copied from the test process.
    pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    // Until it is waited for, an ended child still holds its id and would look alive to a check
    // for that process.
    waitpid(dead, nullptr, 0);
    // The three leftovers differ in one point each: a dead owner and this asset, a living owner
    // (the test's parent), and a dead owner but another asset. Only the first may be removed.
    const fs::path stale = Write("Events.json.tmp-" + std::to_string(dead), "half an asset");
    const fs::path busy = Write("Events.json.tmp-" + std::to_string(getppid()), "another import at work");
    const fs::path other = Write("Other.json.tmp-" + std::to_string(dead), "not this asset's");
    ASSERT_EQ(Run({"import", csv.string(), "--type", "AdjustAnalyticEventConfig", "--asset", asset.string()}),
              0)
        << m_Err.str();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_TRUE(fs::exists(other));

    // The temporary file cannot be made: a folder holds its name.
    const std::string before = Read(asset);
    // The command runs inside this process, so its temporary file carries this process id, and the
    // folder made here takes exactly that name.
    fs::create_directory(m_Dir / ("Events.json.tmp-" + std::to_string(getpid())));
    EXPECT_EQ(Run({"import", csv.string(), "--type", "AdjustAnalyticEventConfig", "--asset", asset.string()}),
              1);
    EXPECT_NE(m_Err.str().find("cannot write " + asset.string() + " (cannot create "), std::string::npos)
        << m_Err.str();
    EXPECT_NE(m_Err.str().find("Is a directory"), std::string::npos) << m_Err.str();
    EXPECT_EQ(Read(asset), before);
}

TEST_F(SheetCommandTest, BadArgumentsGiveUsageAndUnreadableFilesAnError) {
    fs::path csv = Write("s.csv", "a\n");
    // An unknown --type counts as a usage error, like a missing operand, and gives 2 even though
    // the CSV file itself is readable.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"nope"},
        {"rows"},
        {"rows", csv.string(), "extra"},
        {"rows", "--bogus", csv.string()},
        {"url"},
        {"import", csv.string(), "--type", "NotificationData"},
        {"import", csv.string(), "--type", "Unknown", "--asset", "x.json"},
        {"import", csv.string(), "--type"},
    };
    for (const auto& args : usage) {
        EXPECT_EQ(Run(args), 2) << testing::PrintToString(args);
        EXPECT_NE(m_Err.str().find("Run with --help for more information."), std::string::npos);
    }
    EXPECT_EQ(Run({"rows", (m_Dir / "missing.csv").string()}), 1);
    EXPECT_NE(m_Err.str().find("cannot read"), std::string::npos);
    // A folder exists but cannot be read as a file, so checking that the path exists would not be
    // enough.
    EXPECT_EQ(Run({"rows", m_Dir.string()}), 1);
    EXPECT_EQ(Run({"import", csv.string(), "--type", "NotificationData", "--asset",
                   (m_Dir / "none.json").string()}),
              1);
    // This is valid JSON, but listInfo is a number where the type has a list, so it fails as an
    // asset and not as a usage error.
    fs::path broken = Write("broken.json", "{\"listInfo\": 5}");
    EXPECT_EQ(Run({"import", csv.string(), "--type", "NotificationData", "--asset", broken.string()}), 1);
    EXPECT_NE(m_Err.str().find("not a readable asset"), std::string::npos);
}
