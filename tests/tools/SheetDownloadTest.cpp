/*
 * Follows a sheet download within one process: a sheet link becomes an export address, goes by
 * POST to a local development server acting as the sheet proxy, and the JSON reply becomes rows or
 * an error. The fixture writes the sheets, starts the server and points the settings at it, and
 * Download collects what the callbacks deliver. A fault set on the server stays until it is
 * cleared with an empty string, so tests clear it before they expect success. Several tests end by
 * searching logs and server records for the token.
 */
#include "common/OnlineFixture.h"
#include "common/TempDir.h"

#include "engine/net/WebClient.h"
#include "tools/AdjustEventSheet.h"
#include "tools/GoogleSheetToCSV.h"
#include "tools/VantelEditorHelper.h"

#include <chrono>

namespace {

using _TovikModules::CsvRows;
using _TovikModules::GoogleSheetToCSV;
using _TovikModules::VantelEditorHelper;
using Clock = std::chrono::steady_clock;

constexpr const char* TOKEN = "proxyToken1234";
constexpr const char* LINK = "https://sheets.example/spreadsheets/d/DOC42/edit#gid=7";
constexpr const char* EVENTS_LINK = "https://sheets.example/spreadsheets/d/EVENTS/edit";

// Prepares the served folder before the server starts. Files are named by document id and gid, so
// LINK gets DOC42_7.csv. The events sheet has awkward rows on purpose: spaces around a1, a blank
// event name, and a last row with no iOS cell.
Tovik::DevServerOptions SheetServer(const std::filesystem::path& dir) {
    TestSupport::WriteFile(dir / "DOC42_7.csv", "Name,Cost\nalpha,\"1,5\"\nbeta,2\n");
    TestSupport::WriteFile(dir / "EVENTS_0.csv",
                           "Event,android,ios\nplay_level, a1 ,i1\n ,skip,me\nwin,a2\n");
    Tovik::DevServerOptions options;
    options.sheetDir = dir;
    options.token = TOKEN;
    return options;
}

class SheetDownloadTest : public OnlineTest::OnlineFixture {
protected:
    // The base class starts the server, and it is built before this class's members. The folder
    // therefore comes from a static function and not from a member.
    SheetDownloadTest() : OnlineFixture(SheetServer(Dir().Path())) {
        Engine::BuildSettings::Set(VantelEditorHelper::PROXY_TOKEN_SETTING, TOKEN);
        Engine::BuildSettings::Set("sheet.service_url", "https://sheets.example/");
        m_Sheet = &m_RunnerObject->AddComponent<GoogleSheetToCSV>();
    }

    // Exactly one callback is expected per download, so calls counts both kinds together and the
    // optionals show which one ran.
    struct Outcome {
        int calls = 0;
        std::optional<CsvRows> rows;
        std::optional<std::string> error;
    };

    Outcome Download(std::string_view link, bool skipFirstLine) {
        Outcome outcome;
        m_Sheet->DownLoadCsv(
            link, skipFirstLine,
            [&](CsvRows rows) {
                ++outcome.calls;
                outcome.rows = std::move(rows);
            },
            [&](const std::string& error) {
                ++outcome.calls;
                outcome.error = error;
            });
        // The callbacks write to the local outcome by reference, so they must have run by the time
        // this Step returns.
        m_Host.Step();
        return outcome;
    }

    void ExpectNoTokenAnywhere() {
        for (const auto& line : m_Host.Logs()) {
            EXPECT_EQ(line.message.find(TOKEN), std::string::npos) << line.message;
        }
        for (const std::string& record : m_Server->Records()) {
            EXPECT_EQ(record.find(TOKEN), std::string::npos) << record;
        }
    }

    // Made before the fixture's server is built on it.
    static TestSupport::TempDir& Dir() {
        // Created on first use and shared by the tests of this class; SheetServer writes the same
        // files again for each one.
        static TestSupport::TempDir dir;
        return dir;
    }
    GoogleSheetToCSV* m_Sheet = nullptr;
};

TEST_F(SheetDownloadTest, TheProxyRequestIsPreparedWithoutBeingSent) {
    Engine::WebRequest request = VantelEditorHelper::GetWebRequestCsvFromAuthUrl("https://x/export?a=\"1\"");
    // Building the request must not start it, so nothing may be in flight yet.
    EXPECT_EQ(Engine::WebClient::InFlight(), 0u);
    EXPECT_EQ(request.Method(), Engine::WebMethod::Post);
    EXPECT_EQ(request.Url(), m_Server.Url("/sheet"));
    EXPECT_EQ(request.GetRequestHeader("content-type"), "application/json");
    // The quotes inside the address arrive escaped; copied in raw, they would end the JSON string
    // early.
    EXPECT_EQ(request.Body(), std::string(R"({"token":")") + TOKEN +
                                  R"(","sheetUrl":"https://x/export?a=\"1\"","format":"jsonarray"})");
}

TEST_F(SheetDownloadTest, ADownloadGivesTheSheetsRowsThroughTheProxy) {
    Outcome all = Download(LINK, false);
    ASSERT_EQ(all.calls, 1);
    ASSERT_TRUE(all.rows) << all.error.value_or("");
    // "1,5" is quoted in the CSV, so it stays one cell, and the line break that ends the file adds
    // no row.
    EXPECT_EQ(*all.rows, (CsvRows{{"Name", "Cost"}, {"alpha", "1,5"}, {"beta", "2"}}));
    EXPECT_TRUE(
        m_Host.HasLog("DownloadCSV: https://sheets.example/spreadsheets/d/DOC42/export?format=csv&gid=7"));
    // The 46 bytes are the length of the JSON text shown in front of them.
    EXPECT_TRUE(m_Host.HasLog(R"(csvContent: [["Name","Cost"],["alpha","1,5"],["beta","2"]] (46 bytes))"));

    Outcome skipped = Download(LINK, true);
    ASSERT_TRUE(skipped.rows);
    EXPECT_EQ(skipped.rows->size(), 2u);

    // A link without a sheet id asks for sheet 0.
    Outcome first = Download(EVENTS_LINK, false);
    ASSERT_TRUE(first.rows);
    EXPECT_EQ(first.rows->front().front(), "Event");
    ExpectNoTokenAnywhere();
}

TEST_F(SheetDownloadTest, EveryFaultEndsInOnErrorWithTheDownloadLine) {
    struct Case {
        const char* fault;
        const char* error; // a prefix
    };
    // Two of these do not come from the HTTP status or the connection: garbage arrives but is not
    // an array of arrays of strings, and null has a message of its own without the usual
    // beginning.
    const Case cases[] = {
        {"500", "Error downloading: HTTP/1.1 500 Internal Server Error"},
        {"garbage", "Error downloading: the sheet proxy's reply is not a JSON array of arrays of strings ("},
        {"null", "Unknown Error, null Data"},
        {"slow:3000", "Error downloading: Operation timed out"},
        {"drop", "Error downloading: Empty reply from server"},
        {"huge", "Error downloading: reply larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        m_Server.Fault("/sheet", c.fault);
        // Old lines are dropped so that the log check below cannot be met by the case before.
        m_Host.ClearLogs();
        const auto start = Clock::now();
        Outcome outcome = Download(LINK, false);
        // The slow fault waits 3000 ms, so finishing within 2500 shows that the client's own
        // timeout ended the request.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.rows);
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->starts_with(c.error)) << *outcome.error;
        EXPECT_TRUE(m_Host.HasLog(*outcome.error)) << "the same text reaches the error log";
        for (const auto& line : m_Host.Logs()) {
            EXPECT_LE(line.message.size(), 400u) << "a reply reaches the log only as an excerpt";
        }
    }
    // Without this the checks below would still get the last fault, an oversized reply, instead of
    // their own errors.
    m_Server.Fault("/sheet", "");

    // A wrong token, a missing sheet, a link that names no plain file.
    Engine::BuildSettings::Set(VantelEditorHelper::PROXY_TOKEN_SETTING, "wrong-token-00");
    EXPECT_EQ(Download(LINK, false).error, "Error downloading: HTTP/1.1 401 Unauthorized");
    // The valid token is put back so that the next two errors come from the links and not from the
    // token.
    Engine::BuildSettings::Set(VantelEditorHelper::PROXY_TOKEN_SETTING, TOKEN);
    EXPECT_EQ(Download("https://x/spreadsheets/d/NOPE/edit", false).error,
              "Error downloading: HTTP/1.1 404 Not Found");
    EXPECT_EQ(Download("https://x/spreadsheets/d/../../etc/passwd#gid=0", false).error,
              "Error downloading: HTTP/1.1 400 Bad Request");
    ExpectNoTokenAnywhere();
}

TEST_F(SheetDownloadTest, AReplyOfAnotherShapeIsAnErrorNotAnException) {
    struct Case {
        const char* text;
        bool rows;
    };
    // An empty row and an empty table are valid replies. One cell that is not a string, as in
    // [["a"],[true]], is enough to refuse the whole reply, as is text that breaks off.
    const Case cases[] = {
        {R"([["a","b"],[]])", true}, {"[]", true},          {R"([[1]])", false},
        {R"(["a"])", false},         {R"({"a":1})", false}, {R"([["a"],[true]])", false},
        {"[[\"a\"]", false},         {"", false},           {"null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Engine::WebResult reply;
        // The status is a success throughout, so the text alone decides the outcome.
        reply.responseCode = 200;
        reply.text = c.text;
        GoogleSheetToCSV::DownloadOutcome outcome = GoogleSheetToCSV::ReadDownload(reply, false);
        EXPECT_EQ(outcome.rows.has_value(), c.rows);
        // Together with the line before, this holds the result to one of two forms: rows with an
        // empty error, or an error without rows.
        EXPECT_EQ(outcome.error.empty(), c.rows);
    }
}

TEST_F(SheetDownloadTest, TheAttributionTableIsReplacedOnlyByRowsThatArrived) {
    AdjustAnalyticEventConfig config;
    config.adjustEventConfigUrl = EVENTS_LINK;
    config.gameNameAndroid = "android";
    config.gameNameIos = "ios";
    // One recognisable row stands in for the table loaded earlier; each failed load below must
    // leave it in place.
    config.listData = {{"old_event", "old_a", "old_i"}};
    const auto old = config.listData;

    for (const char* fault : OnlineTest::FAULT_KINDS) {
        SCOPED_TRACE(fault);
        m_Server.Fault("/sheet", fault);
        std::string error;
        EXPECT_FALSE(_TovikModules::AdjustEventSheet::LoadData(config, error));
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(config.listData.size(), 1u);
        EXPECT_EQ(config.listData[0].gameEvent, "old_event");
    }
    m_Server.Fault("/sheet", "");

    std::string error;
    ASSERT_TRUE(_TovikModules::AdjustEventSheet::LoadData(config, error)) << error;
    // The sheet has three data rows, but the one whose event name is only a space is skipped.
    ASSERT_EQ(config.listData.size(), 2u);
    EXPECT_EQ(config.listData[0].gameEvent, "play_level");
    // The cell was " a1 "; the spaces around it are removed.
    EXPECT_EQ(config.listData[0].adjustAndroidEventId, "a1");
    EXPECT_EQ(config.listData[0].adjustIosEventId, "i1");
    EXPECT_EQ(config.listData[1].gameEvent, "win");
    // The row "win,a2" ends before the iOS column, and the missing cell reads as empty text
    // instead of failing the load.
    EXPECT_EQ(config.listData[1].adjustIosEventId, "");
    ExpectNoTokenAnywhere();
}

} // namespace
