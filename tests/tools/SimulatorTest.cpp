// The what-if simulator: interstitial counts of hand-worked timelines, and runs that repeat and
// split into shards that merge back byte for byte.
#include "common/TempDir.h"
#include "services/abtest/ABTestConfig.h"
#include "tools/sim/SimModel.h"
#include "tools/sim/SimPlayer.h"
#include "tools/sim/SimTimeline.h"
#include "tools/sim/SimTool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Tovik::Sim;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// Every ad fills, loads report after a second and ads show for one second, so the cool-down's
// arithmetic can be done by hand: an ad shown at t closes (and restarts the cool-down) at t + 1.
std::string HandModel(bool rewardResets) {
    // The flag goes in as a bare true or false between the two raw strings, so the model reads a
    // JSON boolean and not a quoted string. Fill 1 leaves no chance in whether an ad loads, and
    // the constant distributions leave none in the rest.
    return R"({
      "retention": [1.0],
      "sessionsPerDay": {"kind": "constant", "value": 1},
      "sessionSeconds": {"kind": "constant", "value": 300},
      "levelSeconds": {"kind": "constant", "value": 45},
      "winRate": {"kind": "constant", "value": 1},
      "rewarded": {"afterWin": 0, "afterLoss": 0, "resetsInterstitialCoolDown": )" +
           std::string(rewardResets ? "true" : "false") + R"(},
      "timeDelayFullAds": 30,
      "ads": {
        "interstitial": {"seconds": 1, "default": {"fill": 1, "ecpm": 2}},
        "rewarded": {"seconds": 1, "default": {"fill": 1, "ecpm": 10}}
      }
    })";
}

// Parses the hand model and the rows, plays the first player and returns the interstitial count
// from that player's tally. The header row is added here, so callers pass data rows only. Rows of
// a second player would be parsed but not played, and players.at(0) throws if there is no player.
int64_t Interstitials(const std::string& timelineRows, bool rewardResets = true) {
    const SimModel model = SimModel::Parse(HandModel(rewardResets), "hand-model");
    const SimTimeline timeline = SimTimeline::Parse("player,day,second,event\n" + timelineRows, "hand-timeline");
    const std::vector<ABTestConfig> tests;
    SimSetup setup;
    // The setup holds plain pointers, so the model and the empty list of tests are locals that
    // live until the tally has been read.
    setup.model = &model;
    setup.tests = &tests;
    setup.days = timeline.days;
    SimPlayer player(setup, timeline.players.at(0).id);
    player.PlayTimeline(timeline.players.at(0));
    return player.GetTally()[Counter::Interstitials];
}

// Sessions start at 10:00 (36000); the comments count seconds from the session's start.
TEST(SimulatorTimeline, InterstitialCountsMatchTheHandCount) {
    struct Case {
        const char* what;
        std::string rows;
        bool rewardResets;
        int64_t expected;
    };
    // Each win or lose is a chance to show an interstitial. An ad shown at 5 closes at 6, which
    // blocks shows until 36, so 35 gives one ad and 36 gives two. The count is made at the close
    // and not at the show: a session ending at 5 gives 0, one ending at 6 gives 1. In the relaunch
    // case the old cool-down would have run to 36, so the show at 32 proves that it was dropped.
    // In the early-show case the ad at 2 would be blocked if the failed try at 0 had started a
    // cool-down.
    const std::vector<Case> cases = {
        {"closes at 6; 35 is one second short of the 30-second cool-down",
         "1,0,36000,start\n1,0,36005,win\n1,0,36035,win\n1,0,36300,end\n", true, 1},
        {"closes at 6; 36 is exactly 30 seconds later",
         "1,0,36000,start\n1,0,36005,win\n1,0,36036,lose\n1,0,36300,end\n", true, 2},
        {"a show before the first load fails and does not start the cool-down",
         "1,0,36000,start\n1,0,36000,win\n1,0,36002,win\n1,0,36300,end\n", true, 1},
        {"a rewarded ad closing at 21 restarts the cool-down: 40 is too early",
         "1,0,36000,start\n1,0,36005,win\n1,0,36020,rewarded\n1,0,36040,win\n1,0,36300,end\n", true, 1},
        {"the same rewarded ad without the restart: 40 is 34 seconds after 6",
         "1,0,36000,start\n1,0,36005,win\n1,0,36020,rewarded\n1,0,36040,win\n1,0,36300,end\n", false, 2},
        {"after the rewarded restart at 21, 51 is exactly 30 seconds later",
         "1,0,36000,start\n1,0,36005,win\n1,0,36020,rewarded\n1,0,36040,win\n1,0,36051,win\n1,0,36300,end\n", true,
         2},
        {"a session ends mid-cool-down; the next launch starts without one",
         "1,0,36000,start\n1,0,36005,win\n1,0,36020,end\n1,0,36030,start\n1,0,36032,win\n1,0,36100,end\n", true, 2},
        {"a session that ends as the ad shows never hears it close",
         "1,0,36000,start\n1,0,36005,win\n1,0,36005,end\n", true, 0},
        {"an ad that closes on the session's last second counts",
         "1,0,36000,start\n1,0,36005,win\n1,0,36006,end\n", true, 1},
        {"a level that ends while the ad shows gets no step of its own",
         "1,0,36000,start\n1,0,36005,win\n1,0,36005,win\n1,0,36040,win\n1,0,36300,end\n", true, 2},
    };
    for (const Case& c : cases) {
        // EXPECT lets the remaining cases run after a miss, and the text names the timeline that
        // failed.
        EXPECT_EQ(Interstitials(c.rows, c.rewardResets), c.expected) << c.what;
    }
}

// What one run of the tool leaves behind. The code starts at -1, which no test here expects; the
// expected codes are 0, 1 and 2.
struct ToolResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the tool inside the test process with string streams in place of the console, so exit code,
// output and error text can be checked without starting a program.
ToolResult Sim(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    ToolResult r;
    r.code = SimTool::Run(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(SimulatorRun, RepeatsAndShardsMergeToTheSameSummary) {
    TempDir dir;
    const std::vector<std::string> base = {"run", "--players", "60", "--days", "8", "--seed", "11"};
    // Runs the base command with extra options and writes into a subfolder of its own, so no run
    // overwrites the files another is compared with. A failed run is only noted with EXPECT,
    // because ASSERT cannot be used in a lambda that returns a value.
    auto run = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--out", (dir / out).string()});
        const ToolResult r = Sim(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    };
    const ToolResult one = run("one", {});
    run("again", {"--jobs", "3"});
    run("s1", {"--shard", "1/3"});
    run("s2", {"--shard", "2/3", "--jobs", "2"});
    run("s3", {"--shard", "3/3"});
    // The shards are handed over as 3, 1, 2, so the merge has to give the same bytes whatever the
    // order of its arguments.
    const ToolResult merged = Sim({"merge", (dir / "s3").string(), (dir / "s1").string(), (dir / "s2").string(), "--out",
                            (dir / "merged").string()});
    ASSERT_EQ(merged.code, 0) << merged.err;

    const std::string summary = ReadFile(dir / "one" / "summary.csv");
    // Makes sure the summary really has A/B test rows; two empty files would also compare equal
    // below.
    ASSERT_NE(summary.find("ab_interstitial_100_v1"), std::string::npos) << summary;
    EXPECT_EQ(ReadFile(dir / "again" / "summary.csv"), summary);
    EXPECT_EQ(ReadFile(dir / "merged" / "summary.csv"), summary);
    // Keeps the printed table and cuts the text from "Wrote " on, so the two outputs are compared
    // on their figures. If the word is missing, find gives npos and substr keeps the whole text.
    const auto table = [](const std::string& out) { return out.substr(0, out.find("Wrote ")); };
    EXPECT_EQ(table(merged.out), table(one.out));
    EXPECT_GT(std::filesystem::file_size(dir / "merged" / "summary.png"), 0u);

    std::vector<std::string> otherSeed = base;
    // Index 6 is the value after "--seed" in base, so adding or moving an option there means
    // changing this index. A different seed has to change the summary, or the equal files above
    // would prove little.
    otherSeed[6] = "12";
    otherSeed.insert(otherSeed.end(), {"--out", (dir / "seed12").string()});
    ASSERT_EQ(Sim(otherSeed).code, 0);
    EXPECT_NE(ReadFile(dir / "seed12" / "summary.csv"), summary);
}

TEST(SimulatorRun, MergeRefusesIncompleteOrForeignShards) {
    TempDir dir;
    // ASSERT leaves only this lambda, so a failed shard run is recorded but the test goes on to
    // the merges.
    auto shard = [&](const std::string& out, const std::string& seed, const std::string& k) {
        ASSERT_EQ(Sim({"run", "--players", "10", "--days", "2", "--seed", seed, "--shard", k, "--out", (dir / out).string()})
                      .code,
                  0);
    };
    shard("a", "1", "1/2");
    shard("b", "1", "2/2");
    // Carries the number that "a" lacks but comes from seed 2, so a merge that looked at shard
    // numbers alone would accept the pair.
    shard("c", "2", "2/2");
    const std::string out = (dir / "m").string();
    struct Case {
        std::vector<std::string> dirs;
        const char* message;
    };
    // The third case holds a complete set, 1/2 and 2/2, and is still refused because one shard
    // comes twice.
    const std::vector<Case> cases = {
        {{"a"}, "shards missing: 2/2"},
        {{"a", "c"}, "is a shard of another run"},
        {{"a", "a", "b"}, "is given twice"},
        {{"a", "nothing-here"}, "cannot read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"merge"};
        for (const std::string& d : c.dirs) {
            args.push_back((dir / d).string());
        }
        args.insert(args.end(), {"--out", out});
        const ToolResult r = Sim(args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A refused merge leaves no summary. The cases share one output folder, so a file left by
        // an earlier case would show up here as well.
        EXPECT_FALSE(std::filesystem::exists(dir / "m" / "summary.csv"));
    }
}

TEST(SimulatorRun, BadInputsAreNamed) {
    TempDir dir;
    // The misspelt key is deliberate: the message has to name the key that was expected.
    WriteFile(dir / "model.json", R"({"retention": [1], "sesionsPerDay": {}})");
    WriteFile(dir / "timeline.csv", "player,day,second,event\n1,0,100,win\n");
    WriteFile(dir / "blocker", "a file where the output folder should go");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    const std::string out = (dir / "out").string();
    // Code 2 stands for a command line that cannot be used, code 1 for a run that fails on its
    // model, its timeline or its output folder.
    const std::vector<Case> cases = {
        {{"--version"}, 0, ""},
        {{"run", "--players", "5", "--days", "2", "--out", out}, 2, "tovik-sim: --seed is required"},
        {{"run", "--seed", "1", "--out", out}, 2, "run needs --players and --days, or --timeline"},
        {{"run", "--players", "5", "--days", "2", "--seed", "1", "--shard", "3/2", "--out", out}, 2, "--shard"},
        {{"run", "--players", "5", "--days", "2", "--seed", "1", "--model", (dir / "model.json").string(), "--out", out},
         1, "sessionsPerDay: missing"},
        {{"run", "--seed", "1", "--timeline", (dir / "timeline.csv").string(), "--out", out}, 1,
         "timeline.csv:2: player 1's win comes outside a session"},
        {{"run", "--players", "5", "--days", "2", "--seed", "1", "--out", (dir / "blocker" / "x").string()}, 1,
         "cannot make the folder"},
    };
    for (const Case& c : cases) {
        const ToolResult r = Sim(c.args);
        EXPECT_EQ(r.code, c.code) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The hint about --help belongs to command-line mistakes; it is not asked of the failures
        // with code 1.
        if (c.code == 2) {
            EXPECT_NE(r.err.find("Run with --help for more information."), std::string::npos);
        }
    }
    // "tovik-sim " is ten characters long, so a size above 11 means at least two more must follow
    // it.
    const std::string version = Sim({"--version"}).out;
    EXPECT_TRUE(version.starts_with("tovik-sim ") && version.size() > 11) << version;
}

} // namespace
