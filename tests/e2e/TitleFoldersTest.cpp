// Each title its own: an app finds the assets installed beside it (or says it has none), keeps
// its data under its title's name, and tovik-prefs reads a store with another title's settings.
#include "common/AppProcess.h"
#include "common/TempDir.h"

#include "engine/store/BuildSettings.h"

#include <boost/json.hpp>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The built game as an install would lay it out: <prefix>/bin/tovik-game, linked (or copied)
// so the running executable is the one under the prefix.
fs::path InstallGameInto(const fs::path& prefix) {
    fs::create_directories(prefix / "bin");
    const fs::path game = prefix / "bin" / "tovik-game";
    std::error_code ec;
    fs::create_hard_link(fs::path(TOVIK_APPS_DIR) / "tovik-game", game, ec);
    if (ec) {
        fs::copy_file(fs::path(TOVIK_APPS_DIR) / "tovik-game", game);
    }
    return game;
}

std::string AppName(const fs::path& executable) {
    return fs::relative(executable, TOVIK_APPS_DIR).string();
}

TEST(TitleFolders, AGameFindsTheAssetsInstalledBesideItOrSaysItHasNone) {
    TestSupport::TempDir dir;
    const fs::path prefix = dir / "prefix";
    const std::string game = AppName(InstallGameInto(prefix));
    const std::string xdg = "XDG_DATA_HOME=" + (dir / "xdg").string();

    TestSupport::AppRun none = TestSupport::RunApp(game, {"--headless", "--frames", "1"}, {xdg});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_THAT(none.err, testing::HasSubstr("tovik-game: no assets found (looked in " +
                                             (prefix / "share/tovik/assets").string()));
    EXPECT_FALSE(fs::exists(dir / "xdg"));

    // The build's own staged assets, as the install copies them.
    fs::create_directories(prefix / "share/tovik");
    fs::copy(Engine::Assets::Root(), prefix / "share/tovik/assets", fs::copy_options::recursive);
    TestSupport::AppRun found = TestSupport::RunApp(game, {"--headless", "--frames", "2"}, {xdg});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_TRUE(fs::exists(dir / "xdg" / "tovik" / "settings.db"));

    // The variable still overrides, to a folder that is not there.
    TestSupport::AppRun elsewhere = TestSupport::RunApp(
        game, {"--headless", "--frames", "1"}, {xdg, "TOVIK_ASSETS_DIR=" + (dir / "nowhere").string()});
    EXPECT_EQ(elsewhere.exitCode, 1);
    EXPECT_THAT(elsewhere.err, testing::HasSubstr((dir / "nowhere").string()));
}

TEST(TitleFolders, ThePrefsToolReadsAStoreWithTheSettingsOfTheAssetsItIsGiven) {
    TestSupport::TempDir dir;
    // Another title: its own salt and pass phrases over the framework's defaults.
    boost::json::object settings = {
        {"secure_store.salt", "0123456789abcdef"},
        {"secure_store.key_pass_phrase", "00112233445566778899aabbccddeeff"},
        {"secure_store.cipher_pass_phrase", "ffeeddccbbaa99887766554433221100"},
        {"encrypted_prefs.key", std::string(64, 'b')},
    };
    fs::create_directories(dir / "other/config");
    TestSupport::WriteFile(dir / "other/config/build.json", boost::json::serialize(settings));
    const std::string data = (dir / "data").string();
    const std::string other = (dir / "other").string();

    TestSupport::AppRun set =
        TestSupport::RunApp("tovik-prefs", {"--assets", other, "--data-dir", data, "set", "--secure", "Name", "ada"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    TestSupport::AppRun get =
        TestSupport::RunApp("tovik-prefs", {"--assets", other, "--data-dir", data, "get", "--secure", "Name"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "ada\n");
    // With this package's own settings the key hashes otherwise: nothing stored under it.
    TestSupport::AppRun own = TestSupport::RunApp("tovik-prefs", {"--data-dir", data, "get", "--secure", "Name"});
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_EQ(own.out, "");

    TestSupport::AppRun missing =
        TestSupport::RunApp("tovik-prefs", {"--assets", (dir / "nowhere").string(), "--data-dir", data, "list"});
    EXPECT_EQ(missing.exitCode, 2);
}

} // namespace
