/*
 * Runs the built tovik-sheet and tovik-devserver programs against each other over the local
 * network and checks exit codes, exact output and the files they leave. The fixture writes a CSV
 * sheet and a JSON asset into a folder, a server started on that folder serves the sheet, and the
 * sheet tool finds the server through environment variables. The server must have reported its
 * port before those variables can be built. Request records land in the same folder, where a test
 * can search them for the token.
 */
#include "common/AppProcess.h"
#include "common/TempDir.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <optional>

namespace {

using TestSupport::AppRun;
using TestSupport::BackgroundApp;
using TestSupport::ReadFile;
using TestSupport::RunApp;
using TestSupport::WriteFile;

constexpr const char* TOKEN = "binToken123456";
// The document id and the gid pick the served file: EVENTS with gid=3 is answered from
// EVENTS_3.csv, which the fixture writes.
constexpr const char* LINK = "https://sheets.example/spreadsheets/d/EVENTS/edit#gid=3";

// tovik-devserver started as a developer would, on a free port, with the game's tools pointed at it.
class DevServerRun {
public:
    // Port 0 lets the system pick a free port, so runs side by side do not collide. Flags in
    // extra, such as --fault, follow the standard ones.
    explicit DevServerRun(const TestSupport::TempDir& dir, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--port",  "0",   "--sheet-dir", dir.Path().string(),
                                         "--token", TOKEN, "--record",    (dir / "record.jsonl").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // The optional lets the process start here, after the argument list is complete, instead
        // of in the member initialisers.
        m_App.emplace("tovik-devserver", args);
        // With port 0 the number exists only once the server has started, so it is read from the
        // first line of its output. Env() puts this text straight into the proxy address.
        m_Port = m_App->FirstLine();
    }
    const std::string& Port() const { return m_Port; }
    // Builds the environment for one run of the sheet tool. Passing another token gives the 401
    // cases, and the 2000 ms limit is what ends a download the server answers too slowly.
    std::vector<std::string> Env(const char* token = TOKEN) const {
        return {"TOVIK_SHEET_PROXY_URL=http://127.0.0.1:" + m_Port,
                std::string("TOVIK_SHEET_PROXY_TOKEN=") + token,
                "TOVIK_SHEET_SERVICE_URL=https://sheets.example/", "TOVIK_WEB_TIMEOUT_MS=2000"};
    }
    int Stop() { return m_App->Stop(); }
    std::string Err() const { return m_App->Err(); }

private:
    std::optional<BackgroundApp> m_App;
    std::string m_Port;
};

class OnlineTools : public ::testing::Test {
protected:
    OnlineTools() {
        WriteFile(m_Dir / "EVENTS_3.csv", "gameEvent,android,ios\nplay_level,a1,i1\nwin,a2,i2\n");
        // The asset carries its own sheet link, so adjust-load needs no link argument. The two
        // game names are column headers: "android" leads to the cells a1 and a2, "ios" to i1 and
        // i2. The list starts empty, so what it holds later came from a download.
        WriteFile(m_Dir / "config.json",
                  R"({"adjustEventConfigUrl":")" + std::string(LINK) +
                      R"(","gameNameAndroid":"android","gameNameIos":"ios","listData":[]})");
    }
    TestSupport::TempDir m_Dir;
};

TEST_F(OnlineTools, TheSheetToolDownloadsAndImportsThroughTheDevServer) {
    DevServerRun server(m_Dir);
    ASSERT_FALSE(server.Port().empty()) << server.Err();

    AppRun rows = RunApp("tovik-sheet", {"download", LINK}, server.Env());
    ASSERT_EQ(rows.exitCode, 0) << rows.err;
    EXPECT_EQ(rows.out, R"([["gameEvent","android","ios"],["play_level","a1","i1"],["win","a2","i2"]])"
                        "\n");
    AppRun skipped = RunApp("tovik-sheet", {"download", LINK, "--skip-first-line"}, server.Env());
    // The sheet has three lines; without the header two remain.
    EXPECT_EQ(boost::json::parse(skipped.out).as_array().size(), 2u);

    AppRun imported = RunApp("tovik-sheet",
                             {"import-url", LINK, "--type", "AdjustAnalyticEventConfig", "--asset",
                              (m_Dir / "config.json").string()},
                             server.Env());
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // The count is of imported rows, here play_level and win, and "config" is the asset's file
    // name without its extension.
    EXPECT_EQ(imported.out, "config Change Count: 2\n");
    // Columns map by field name: only the event column fills a field here.
    boost::json::value asset = boost::json::parse(ReadFile(m_Dir / "config.json"));
    EXPECT_EQ(asset.at("listData").as_array().size(), 2u);

    // The import above has filled listData, so the asset is put back to its empty list; otherwise
    // the rows checked next could be left over from it.
    WriteFile(m_Dir / "config.json",
              R"({"adjustEventConfigUrl":")" + std::string(LINK) +
                  R"(","gameNameAndroid":"android","gameNameIos":"ios","listData":[]})");
    AppRun loaded =
        RunApp("tovik-sheet", {"adjust-load", "--asset", (m_Dir / "config.json").string()}, server.Env());
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "config Change Count: 2\n");
    asset = boost::json::parse(ReadFile(m_Dir / "config.json"));
    // Unlike import-url, adjust-load finds the id columns through the asset's game names, so the
    // three fields are filled in both rows.
    EXPECT_EQ(boost::json::serialize(asset.at("listData")),
              R"([{"gameEvent":"play_level","adjustAndroidEventId":"a1","adjustIosEventId":"i1"},)"
              R"({"gameEvent":"win","adjustAndroidEventId":"a2","adjustIosEventId":"i2"}])");

    // The server is stopped before its record is read, so no request is still being written to the
    // file.
    EXPECT_EQ(server.Stop(), 0) << "a signal stops the server cleanly";
    const std::string record = ReadFile(m_Dir / "record.jsonl");
    EXPECT_NE(record.find(R"("path":"/sheet","status":200,"token":"valid")"), std::string::npos) << record;
    // The record keeps the verdict "valid" in place of the token's text.
    EXPECT_EQ(record.find(TOKEN), std::string::npos) << "the token is never recorded";
}

TEST_F(OnlineTools, AFailedDownloadLeavesTheAssetUntouched) {
    // The exact text is kept because the comparison below is of the whole file, so even a rewrite
    // with the same data in another layout would fail.
    const std::string before = ReadFile(m_Dir / "config.json");
    const std::string asset = (m_Dir / "config.json").string();
    {
        DevServerRun server(m_Dir);
        AppRun wrong = RunApp("tovik-sheet", {"download", LINK}, server.Env("wrongToken0000"));
        EXPECT_EQ(wrong.exitCode, 1);
        EXPECT_EQ(wrong.err, "tovik-sheet: Error downloading: HTTP/1.1 401 Unauthorized\n");
        EXPECT_EQ(wrong.out, "");
        AppRun load = RunApp("tovik-sheet", {"adjust-load", "--asset", asset}, server.Env("wrongToken0000"));
        EXPECT_EQ(load.exitCode, 1);
        // The message names the asset and says that it is unchanged, so whoever ran the command
        // knows the old table still stands.
        EXPECT_EQ(load.err,
                  "tovik-sheet: Error downloading: HTTP/1.1 401 Unauthorized; " + asset + " is unchanged\n");
        EXPECT_EQ(load.err.find("wrongToken0000"), std::string::npos);
    }
    // Each fault gets a server of its own. slow:5000 outlasts the client's 2000 ms limit, so that
    // case ends in a timeout and not in a late success.
    for (const char* fault : {"500", "garbage", "null", "slow:5000", "drop", "huge"}) {
        SCOPED_TRACE(fault);
        DevServerRun server(m_Dir, {"--fault", std::string("/sheet=") + fault});
        AppRun load = RunApp("tovik-sheet", {"adjust-load", "--asset", asset}, server.Env());
        EXPECT_EQ(load.exitCode, 1) << load.err;
        EXPECT_TRUE(load.err.ends_with(asset + " is unchanged\n")) << load.err;
        AppRun import = RunApp("tovik-sheet",
                               {"import-url", LINK, "--type", "AdjustAnalyticEventConfig", "--asset", asset},
                               server.Env());
        EXPECT_EQ(import.exitCode, 1) << import.err;
        // Compared once both commands have failed, so neither adjust-load nor import-url may have
        // touched the file.
        EXPECT_EQ(ReadFile(m_Dir / "config.json"), before);
    }
    // Nothing listens: a network error, not a hang.
    AppRun refused = RunApp("tovik-sheet", {"download", LINK}, {"TOVIK_SHEET_PROXY_URL=http://127.0.0.1:1"},
                            std::chrono::seconds(30));
    EXPECT_EQ(refused.exitCode, 1);
    // Only the start of the message is fixed; the rest describes the network error and can differ
    // between systems.
    EXPECT_TRUE(refused.err.starts_with("tovik-sheet: Error downloading: ")) << refused.err;
}

TEST_F(OnlineTools, TheDevServerRefusesBadFlags) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Some values have the right form but the wrong size: 70000 is a whole number above 65535, and
    // 0 is below the smallest body limit of 1. slow:soon names a known fault but gives no number
    // for the delay.
    const Case cases[] = {
        {{"--port", "http"}, "--port: expected a whole number from 0 to 65535"},
        {{"--port", "70000"}, "--port: expected a whole number from 0 to 65535"},
        {{"--fault", "/json/=boom"}, "--fault: expected PATH=KIND"},
        {{"--fault", "/json/=slow:soon"}, "--fault: expected PATH=KIND"},
        {{"--country", "DEU"}, "--country: expected a two-letter code"},
        {{"--time", "noon"}, "--time: expected a whole number"},
        {{"--max-body-bytes", "0"}, "--max-body-bytes: expected a whole number from 1 to 1073741824"},
        {{"--listen", "0.0.0.0"}, "The following argument was not expected: --listen"},
        {{"--token"}, "--token: 1 required TOKEN missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        AppRun run = RunApp("tovik-devserver", c.args, {}, std::chrono::seconds(20));
        // A usage error exits with 2, which sets it apart from the 1 that the sheet tool gives for
        // a failed download.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.starts_with(std::string("tovik-devserver: ") + c.message)) << run.err;
    }
}

} // namespace
