/*
 * Checks how a command line becomes a LaunchOptions value and how that value then reaches the
 * engine. Parse runs over two tables: accepted argument lists, each with a check on the resulting
 * fields, and rejected ones, each with the text of the std::invalid_argument it throws. The last
 * test parses a line, calls Apply inside a live host, reads the effects back through Application
 * and BuildSettings, and then resolves scene paths against the assets root.
 */
#include "engine/play/LaunchOptions.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/play/HeadlessHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using Engine::LaunchOptions;
using Args = std::vector<std::string>;

namespace {

TEST(LaunchOptions, ParsesEveryFlagInBothSpellings) {
    // Each row brings its own check, so it can look at the few fields its arguments concern and
    // leave the others alone.
    struct Case {
        Args args;
        std::function<void(const LaunchOptions&)> check;
    };
    const Case cases[] = {
        {{},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.scene, "assets/scenes/main.json");
             EXPECT_FALSE(o.headless || o.editor || o.help || o.platform || o.seed);
             // Zero can only mean that the flag was absent, because --frames itself accepts
             // nothing below 1.
             EXPECT_EQ(o.frames, 0);
             EXPECT_TRUE(o.dataDir.empty() && o.settings.empty() && o.screenshot.empty());
         }},
        {{"--scene", "a/b.json", "--headless", "--frames", "3", "--editor", "--data-dir", "/tmp/d", "--seed",
          "42", "--screenshot", "s.bmp"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.scene, "a/b.json");
             EXPECT_TRUE(o.headless && o.editor);
             EXPECT_EQ(o.frames, 3);
             EXPECT_EQ(o.dataDir, "/tmp/d");
             EXPECT_EQ(o.seed, 42u);
             EXPECT_EQ(o.screenshot, "s.bmp");
         }},
        {{"--frames=7", "--scene=x.json", "--platform=ios"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.frames, 7);
             EXPECT_EQ(o.scene, "x.json");
             EXPECT_EQ(o.platform, Engine::RuntimePlatform::IPhonePlayer);
         }},
        {{"--platform", "android"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.platform, Engine::RuntimePlatform::Android);
         }},
        {{"--platform", "desktop"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.platform, Engine::RuntimePlatform::Desktop);
         }},
        {{"--set", "a.b=1", "--set=host=http://x/?q=1", "--set", "empty="},
         [](const LaunchOptions& o) {
             using P = std::pair<std::string, std::string>;
             // The split is at the first equals sign, so the host value keeps the one inside it.
             // Repeated flags add up in command-line order, and an empty value is allowed, whereas
             // an empty key is rejected in the test below.
             EXPECT_EQ(o.settings, (std::vector<P>{{"a.b", "1"}, {"host", "http://x/?q=1"}, {"empty", ""}}));
         }},
        {{"--seed", "4294967295", "--screenshot-at", "2:a.png", "--screenshot-at=010:b.png"},
         [](const LaunchOptions& o) {
             // This is the largest 32-bit unsigned value and the top of the accepted range, so
             // parsing through a signed int would lose it.
             EXPECT_EQ(o.seed, 4294967295u);
             using S = std::pair<int, std::filesystem::path>;
             // The frame number stands before the colon and is read as decimal: 010 gives 10, not
             // 8.
             EXPECT_EQ(o.screenshotsAt, (std::vector<S>{{2, "a.png"}, {10, "b.png"}}));
         }},
        {{"--seed=010", "--help"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.seed, 10u); // decimal, never octal
             EXPECT_TRUE(o.help && !o.version);
         }},
        {{"--version"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.version && !o.help);
             EXPECT_FALSE(o.size);
         }},
        {{"--size", "1536x2048"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.size, std::make_pair(1536, 2048));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        c.check(LaunchOptions::Parse(c.args));
    }
}

TEST(LaunchOptions, RejectsBadCommandLinesNamingTheFlag) {
    // Messages are compared whole, so any change of wording shows up here. Several rows sit just
    // outside a limit: 0 for --frames, 63 and 8193 for a side of --size. The value 99999999999
    // does not fit an int and has to be refused, not wrapped. A flag that follows --data-dir is
    // reported, not swallowed as its value.
    const std::pair<Args, std::string> cases[] = {
        {{"--bogus"}, "The following argument was not expected: --bogus"},
        {{"scene.json"}, "The following argument was not expected: scene.json"},
        {{"--scene"}, "--scene: 1 required FILE missing"},
        {{"--data-dir", "--headless"}, "--data-dir: expects a value, got the flag --headless"},
        {{"--scene="}, "--scene: 1 required FILE missing"},
        {{"--frames", "0"}, "--frames: expected a whole number from 1 to 2147483647, got '0'"},
        {{"--frames", "-2"}, "--frames: expected a whole number from 1 to 2147483647, got '-2'"},
        {{"--frames", "3x"}, "--frames: expected a whole number from 1 to 2147483647, got '3x'"},
        {{"--frames", "0x10"}, "--frames: expected a whole number from 1 to 2147483647, got '0x10'"},
        {{"--frames", "99999999999"},
         "--frames: expected a whole number from 1 to 2147483647, got '99999999999'"},
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 4294967295, got '-1'"},
        {{"--platform", "wii"}, "--platform: wii not in {android,ios,desktop}"},
        {{"--headless=yes"}, "--headless: takes no value"},
        {{"--set", "novalue"}, "--set: expected KEY=VALUE"},
        {{"--set", "=secret"}, "--set: expected KEY=VALUE"},
        {{"--screenshot-at", "0:a.png"},
         "--screenshot-at: expected N:FILE with N a whole number of at least 1, got '0:a.png'"},
        {{"--data-dir", ""}, "--data-dir: expects a value, got none"},
        {{"--size", "1080"}, "--size: expected WxH, each a whole number from 64 to 8192, got '1080'"},
        {{"--size", "1080x"}, "--size: expected WxH, each a whole number from 64 to 8192, got '1080x'"},
        {{"--size", "63x1920"}, "--size: expected WxH, each a whole number from 64 to 8192, got '63x1920'"},
        {{"--size", "1080x8193"}, "--size: expected WxH, each a whole number from 64 to 8192, got '1080x8193'"},
        {{"--size", "-1080x1920"}, "--size: expected WxH, each a whole number from 64 to 8192, got '-1080x1920'"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        try {
            LaunchOptions::Parse(args);
            // Reached only when Parse returns without throwing. The failure is recorded without
            // leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(LaunchOptions, AppliesToTheApplicationAndSettingsAndFindsTheSceneUnderTheAssetsRoot) {
    Engine::HeadlessHost host; // its own context: the facts and settings set here end with it
    // The chosen directory lies inside the host's own data directory, so the test names no place
    // outside it.
    const auto dataDir = host.DataDir() / "chosen";
    auto o = LaunchOptions::Parse(
        {"--editor", "--platform", "android", "--data-dir", dataDir.string(), "--set", "launch.test=on", "--size",
         "1080x2340"});
    o.Apply();
    const Engine::ScreenInfo& screen = Engine::Application::Screen();
    EXPECT_EQ(std::make_pair(screen.width, screen.height), std::make_pair(1080, 2340));
    EXPECT_EQ(screen.safeHeight, 2340); // the whole screen is safe
    EXPECT_TRUE(Engine::Application::IsEditor());
    EXPECT_EQ(Engine::Application::Platform(), Engine::RuntimePlatform::Android);
    EXPECT_EQ(Engine::Application::PersistentDataPath(), dataDir);
    EXPECT_EQ(Engine::BuildSettings::Get("launch.test"), "on");

    // The file need not be a scene, since only the resolved path is looked at.
    o.scene = "assets/config/build.json"; // exists from the source tree, where tests run
    EXPECT_TRUE(std::filesystem::exists(o.ResolveScene()));
    o.scene = "assets/scenes/nowhere.json";
    // A missing file still resolves to a path. The scene string already begins with assets, so it
    // is joined to the parent of the root and not to the root itself.
    EXPECT_EQ(o.ResolveScene(), Engine::Assets::Root().parent_path() / "assets/scenes/nowhere.json");
}

} // namespace
