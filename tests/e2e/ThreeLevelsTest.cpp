// The finished game played from the outside by its shipped script on a fresh data folder: what
// it stores, what it reports, what it shows.
#include "common/AppProcess.h"
#include "common/PngImage.h"
#include "common/TempDir.h"
#include "engine/store/BuildSettings.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<boost::json::object> ReadLines(const fs::path& file) {
    std::vector<boost::json::object> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(boost::json::parse(line).as_object());
        }
    }
    return lines;
}

struct Rgb {
    int r = -1, g = -1, b = -1;
};

// The colour at a point of the 1080 x 1920 reference screen, top left origin.
Rgb PixelAt(const fs::path& png, int x, int y) {
    TestSupport::PngImage image;
    if (!image.Load(png)) {
        return {};
    }
    const TestSupport::Rgba c = image.AtReference(static_cast<float>(x), static_cast<float>(y));
    return {c.r, c.g, c.b};
}

bool Near(Rgb c, float r, float g, float b) {
    auto close = [](int v, float want) {
        return std::abs(v - want * 255.0f) <= 24.0f;
    };
    return close(c.r, r) && close(c.g, g) && close(c.b, b);
}

TEST(ThreeLevels, TheShippedScriptPlaysThreeLevelsAndTheGameKeepsAndReportsThem) {
    TestSupport::TempDir folder;
    const fs::path data = folder / "data";
    const fs::path script = Engine::Assets::Root() / "scripts" / "three-levels.play";
    TestSupport::AppRun game = TestSupport::RunApp(
        "tovik-game", {"--headless", "--script", script.string(), "--data-dir", data.string()}, {},
        std::chrono::seconds(120), folder.Path());
    ASSERT_EQ(game.exitCode, 0) << game.out << game.err;

    TestSupport::AppRun prefs =
        TestSupport::RunApp("tovik-prefs", {"--data-dir", data.string(), "get", "--secure", "PlayerData"});
    ASSERT_EQ(prefs.exitCode, 0) << prefs.err;
    EXPECT_NE(prefs.out.find(R"("level":3)"), std::string::npos) << prefs.out;

    // The level events, in order: level 1 won, level 2 lost, level 2 again and won.
    std::vector<std::string> levels;
    for (const auto& line : ReadLines(data / "social_sdk_events.jsonl")) {
        const auto* event = line.if_contains("event");
        if (!event || !event->is_string()) {
            continue;
        }
        const std::string name(event->as_string());
        const auto& params = line.at("params").as_object();
        if (name == "play_level") {
            levels.push_back("play " + boost::json::serialize(params.at("level")));
        } else if (name == "game_over") {
            levels.push_back("over " + boost::json::serialize(params.at("level")) + " " +
                             boost::json::serialize(params.at("isWin")));
            EXPECT_GE(params.at("time").as_int64(), 0);
        }
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"play 1", "over 1 true", "play 2", "over 2 false", "play 2",
                                                "over 2 true", "play 3"}));

    // One interstitial: the later level ends fall inside its cool-down.
    int shown = 0;
    for (const auto& line : ReadLines(data / "ads_events.jsonl")) {
        shown += line.at("kind") == "show" && line.at("placement") == "INTERSTITIAL";
    }
    EXPECT_EQ(shown, 1);

    // What a player saw: the consent panel's accept button, the in-game win button, the win
    // screen's next button, the lose screen's retry button, and the in-game screen again.
    EXPECT_TRUE(Near(PixelAt(folder / "three-levels-consent.png", 250, 1500), 0.22f, 0.74f, 0.42f));
    EXPECT_TRUE(Near(PixelAt(folder / "three-levels-level1.png", 190, 1380), 0.22f, 0.74f, 0.42f));
    EXPECT_TRUE(Near(PixelAt(folder / "three-levels-win1.png", 340, 1550), 0.22f, 0.74f, 0.42f));
    EXPECT_TRUE(Near(PixelAt(folder / "three-levels-lose2.png", 340, 1550), 1.0f, 0.6f, 0.16f));
    EXPECT_TRUE(Near(PixelAt(folder / "three-levels-level3.png", 190, 1380), 0.22f, 0.74f, 0.42f));
    EXPECT_FALSE(Near(PixelAt(folder / "three-levels-level3.png", 340, 1550), 0.22f, 0.74f, 0.42f));
}

} // namespace
