// The finished game's debug menu played from the outside by its shipped script on a fresh data
// folder: the gesture and the access code open it, "Set Level" sets the stored level, and the
// screenshots show the prompt, the list and the game again.
#include "common/AppProcess.h"
#include "common/PngImage.h"
#include "common/TempDir.h"
#include "engine/store/BuildSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r = -1, g = -1, b = -1;
    int Sum() const { return r + g + b; }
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

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DebugMenuScript, TheGestureAndCodeOpenTheMenuAndSetLevelIsKept) {
    TestSupport::TempDir folder;
    const fs::path data = folder / "data";
    const fs::path script = Engine::Assets::Root() / "scripts" / "debug-menu.play";
    TestSupport::AppRun game = TestSupport::RunApp(
        "tovik-game", {"--headless", "--script", script.string(), "--data-dir", data.string()}, {},
        std::chrono::seconds(120), folder.Path());
    ASSERT_EQ(game.exitCode, 0) << game.out << game.err;

    TestSupport::AppRun prefs =
        TestSupport::RunApp("tovik-prefs", {"--data-dir", data.string(), "get", "--secure", "PlayerData"});
    ASSERT_EQ(prefs.exitCode, 0) << prefs.err;
    EXPECT_NE(prefs.out.find(R"("level":7)"), std::string::npos) << prefs.out;

    // The prompt and the unlocked list were reported, and level 7 was played.
    const std::string events = ReadText(data / "social_sdk_events.jsonl");
    EXPECT_NE(events.find(R"("event":"open_cheat")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("event":"unlock_cheat")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("event":"play_level","valueToSum":1.0,"params":{"level":7)"), std::string::npos)
        << events;
    // The access code is never written anywhere the run leaves behind.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (entry.is_regular_file() && entry.path().extension() != ".png" &&
            entry.path().extension() != ".db") {
            EXPECT_EQ(ReadText(entry.path()).find("kmw970802"), std::string::npos) << entry.path();
        }
    }

    // The prompt's code field, light over the game; the list's "Close" button over its dark veil;
    // the "Set Level" row; and the game again without the veil.
    const Rgb field = PixelAt(folder / "debug-menu-prompt.png", 540, 300);
    EXPECT_TRUE(Near(field, 0.93f, 0.94f, 0.97f)) << field.r << "," << field.g << "," << field.b;
    EXPECT_TRUE(Near(PixelAt(folder / "debug-menu-list.png", 30, 30), 0.22f, 0.24f, 0.28f));
    // After the search, "Set LEVEL_WIN" is the second row.
    EXPECT_TRUE(Near(PixelAt(folder / "debug-menu-level.png", 540, 295), 0.22f, 0.24f, 0.28f));
    // The in-game lose button, beside the list's rows: half as bright under the veil.
    const Rgb veiled = PixelAt(folder / "debug-menu-list.png", 890, 1380);
    const Rgb plain = PixelAt(folder / "debug-menu-closed.png", 890, 1380);
    EXPECT_GT(plain.Sum(), 300);
    EXPECT_LT(veiled.Sum() * 10, plain.Sum() * 7) << veiled.Sum() << " vs " << plain.Sum();
    EXPECT_FALSE(Near(PixelAt(folder / "debug-menu-closed.png", 30, 30), 0.22f, 0.24f, 0.28f));
}

} // namespace
