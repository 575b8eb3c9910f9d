/*
 * Plays the game's screens scene through its buttons and checks that clicks raise the gameplay
 * events and that the in-game, win and lose screens follow them. The fixture patches a recorder
 * into the scene before loading it, then steps past the start-up, so each test begins on level 1
 * with one new-game event already recorded. Two tests switch off a controller object in the scene
 * to hold the flow at a point where repeated presses can be observed.
 */
#include "common/EventRecorder.h"
#include "common/VideoTitleHost.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "game/GamePlayGroup.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"
#include "ui/UIGroup.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Tovik;
namespace Play = Tovik::EventList::GamePlay;

constexpr const char* IN_GAME = "Canvas/Screens/InGame";
constexpr const char* WIN = "Canvas/Screens/Win";
constexpr const char* LOSE = "Canvas/Screens/Lose";

// The shipped screens scene, with an event recorder under its event controller.
class GameScreens : public ::testing::Test {
protected:
    GameScreens() {
        // The path is relative, so the tests must run from the directory that contains titles. If
        // the file can't be opened the text stays empty and the parse throws.
        std::ifstream in("titles/video/assets/scenes/screens.json");
        std::stringstream text;
        text << in.rdbuf();
        boost::json::value scene = boost::json::parse(text.str());
        for (auto& object : scene.at("objects").as_array()) {
            if (object.at("name") == "EventController") {
                // Added to the JSON and not to the loaded scene, so that the recorder is there in
                // time for the new-game event raised during start-up.
                object.as_object()["children"].as_array().push_back(
                    boost::json::parse(R"({"name": "Recorder", "components": [{"type": "RaisedEvents"}]})"));
            }
        }
        host.LoadSceneString(boost::json::serialize(scene), "screens");
        host.Step(30); // the start-up's new game and the in-game fade
    }
    TestSupport::EventRecorder& Recorder() {
        return *host.Find("EventController/Recorder")->GetComponent<TestSupport::EventRecorder>();
    }
    // The path must name an object that carries a T, since the results are dereferenced without a
    // check.
    template <typename T> T& Screen(const char* path) { return *host.Find(path)->GetComponent<T>(); }
    // The ASSERT leaves only this helper, so a test goes on after a failed click. The 30 frames
    // give the screens time to finish changing before the caller looks at them.
    void Click(const std::string& path) {
        std::string error;
        ASSERT_TRUE(host.Click(path, &error)) << path << ": " << error;
        host.Step(30);
    }
    std::string Label() {
        return host.Find("Canvas/Screens/InGame/TxtLevel")->GetComponent<Engine::Text>()->text;
    }
    // True only if the object and all its parents are active, so a button on a hidden screen
    // counts as inactive.
    bool Active(const std::string& path) { return host.Find(path)->activeInHierarchy(); }
    TestSupport::VideoTitleHost host;
};

TEST_F(GameScreens, TheButtonsRaiseTheGameplayEventsAndTheScreensFollow) {
    auto& inGame = Screen<ScreenInGame>(IN_GAME);
    auto& win = Screen<ScreenLevelWin>(WIN);
    ASSERT_TRUE(inGame.IsShow());
    EXPECT_EQ(Label(), "LEVEL 1");
    auto& group = *host.Find("Canvas")->GetComponent<UIGroup>();
    EXPECT_FALSE(group.IsPauseGame()) << "the in-game screen never pauses the game";
    EXPECT_EQ(Recorder().events, std::vector<std::string>{std::string(Play::NEW_GAME)});

    Click(std::string(IN_GAME) + "/BtnWin");
    EXPECT_TRUE(win.IsShow());
    EXPECT_FALSE(inGame.IsShow());
    EXPECT_FALSE(Active(IN_GAME)) << "the win screen switches every other screen off";
    auto* gamePlay = host.Find("EventController/GamePlay")->GetComponent<GamePlayGroup>();
    // The game state is the screen object itself, so it is compared by address.
    EXPECT_EQ(gamePlay->GameState(), &win);
    EXPECT_TRUE(gamePlay->IsWin());
    EXPECT_TRUE(group.IsPauseGame());
    EXPECT_TRUE(host.Find("Confetti/Burst0")->GetComponent<Engine::ParticleSystem>()->IsPlaying())
        << "the win screen's show starts the confetti, bound in the scene data";

    // Two quick taps on the next button while the end-of-level step runs (no next game yet):
    // the first switches the button off (the button sits at 1512-1672 of the 1920 reference).
    host.Find("EventController/ScreensPreview")->SetActive(false);
    // 1592 is the middle of the button's span, (1512 + 1672) / 2.
    host.Tap({540, 1592});
    host.Tap({540, 1592});
    EXPECT_EQ(Recorder().Count(Play::END_LEVEL_ADS), 1);
    EXPECT_FALSE(Active(std::string(WIN) + "/BtnNext"));
    // With the preview object off, the test raises the next new-game event itself; the level shown
    // then moves from 1 to 2 because of the win.
    EventController::RaiseEvent(Play::NEW_GAME);
    host.Step(30);
    EXPECT_TRUE(inGame.IsShow());
    EXPECT_FALSE(win.IsShow());
    EXPECT_EQ(Label(), "LEVEL 2");

    Click(std::string(IN_GAME) + "/BtnLose");
    EXPECT_TRUE(Screen<ScreenLevelLose>(LOSE).IsShow());
    Click(std::string(LOSE) + "/BtnRetry");
    EXPECT_EQ(Label(), "LEVEL 2") << "a loss keeps the level";
}

TEST_F(GameScreens, TheRestartButtonComesBackAfterARestart) {
    const std::string restart = std::string(IN_GAME) + "/BtnRestart";
    Click(restart);
    EXPECT_EQ(Recorder().Count(Play::END_LEVEL_ADS), 1);
    // The first of the two was raised during start-up, the second comes from the restart.
    EXPECT_EQ(Recorder().Count(Play::NEW_GAME), 2);
    EXPECT_TRUE(Active(restart)) << "the in-game screen is shown anew, which brings its restart button back";
}

TEST_F(GameScreens, TheWinButtonDoesNotHideItself) {
    // With the screens left as they are, the in-game buttons stay in reach.
    host.Find("EventController/UIController")->SetActive(false);
    const std::string win = std::string(IN_GAME) + "/BtnWin";
    // Calls the host directly instead of the Click helper, so no frames are stepped by the test
    // between the two presses.
    EXPECT_TRUE(host.Click(win));
    EXPECT_TRUE(host.Click(win));
    // Both presses count, in contrast to the win screen's next button, which is switched off by
    // its first tap.
    EXPECT_EQ(Recorder().Count(Play::LEVEL_WIN), 2);
    EXPECT_TRUE(Active(win));
}

} // namespace
