// The game's debug entries, the menu's analytics events, the level keys and the test controller,
// on a scene with the hub and the data controller.
#include "debug/CheatCodeController.h"
#include "common/EventRecorder.h"
#include "common/FrameworkHost.h"
#include "data/DataController.h"
#include "data/Game.h"
#include "data/IDataService.h"
#include "data/PlayerSecret.h"
#include "debug/CheatCode.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/TweenManager.h"
#include "engine/scene/World.h"
#include "engine/gui/Gui.h"
#include "engine/ui/RectTransform.h"
#include "framework/Controllers.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace _TovikModules;
using Tovik::CheatCodeController;

namespace {

// The first root holds the menu; the second holds the hub, the data controller, the cheat
// controller and the recorder. SetUp and the tests look objects up by path, so a renamed object
// has to be renamed there too.
constexpr std::string_view SCENE = R"({"objects": [
  {"name": "Modules", "components": [{"type": "ModuleController"}], "children": [
    {"name": "CheatCode", "components": [{"type": "CheatCode"}]}]},
  {"name": "EventController", "components": [{"type": "EventController", "m_IsDontDestroy": true}], "children": [
    {"name": "ServicesController", "components": [{"type": "ServicesController", "config": "config/services.json"}]},
    {"name": "DataController", "components": [{"type": "DataController", "m_GameConfig": "config/game.json"}]},
    {"name": "CheatCodeController", "components": [{"type": "CheatCodeController"}]},
    {"name": "Recorder", "components": [{"type": "RaisedEvents"}]}]}]})";

// Loads the scene for each test and lets two frames pass before it looks up the menu and the
// recorder. The helpers act as a player would: Press runs a menu entry through its own action, and
// KeyPress sends a key through the host's input.
class CheatCodeControllerTest : public ::testing::Test {
protected:
    TestSupport::FrameworkHost host;
    CheatCode* menu = nullptr;
    TestSupport::EventRecorder* events = nullptr;

    void SetUp() override {
        // The logging analytics sink, whose lines a test can read.
        Engine::Application::SetEditor(true);
        host.LoadSceneString(SCENE);
        host.Step(2);
        menu = Tovik::ModuleController::cheatCode();
        ASSERT_NE(menu, nullptr);
        events = host.Find("EventController/Recorder")->GetComponent<TestSupport::EventRecorder>();
        // Drops what was raised while the scene started, so the counts in the tests begin at zero.
        events->events.clear();
    }
    // Asks the pool on each call, because a test may put another record there. The reference
    // should not be kept across such a change.
    Tovik::PlayerSecret& Player() { return *Tovik::Pool::Get<Tovik::PlayerSecret>().Get(); }
    // Runs the entry's action directly, after filling its first input if text is given. That text
    // stays in the entry afterwards. A missing label ends only this helper, since ASSERT returns
    // from the function it stands in, so the calling test goes on with a failure recorded.
    void Press(std::string_view label, std::optional<std::string> input = std::nullopt) {
        auto entry = menu->GetCheatCodeParam(label);
        ASSERT_TRUE(entry) << label;
        if (input) {
            entry->inputParams.at(0)->value = *input;
        }
        entry->action(*entry);
    }
    // The key is down for one frame and up for another, so a second call with the same key counts
    // as a new press.
    void KeyPress(Engine::KeyCode key) {
        host.Key(key, true);
        host.Step();
        host.Key(key, false);
        host.Step();
    }
};

TEST_F(CheatCodeControllerTest, GameEntriesFollowTheMenusOwnAndServiceSwitchesFollowThem) {
    std::vector<std::string> labels;
    for (const auto& entry : menu->Entries()) {
        labels.push_back(entry->buttonText);
    }
    // Asserted, because fixed positions up to 11 are read below.
    ASSERT_GE(labels.size(), 18u);
    // The order is part of the check: six entries of the menu itself, then these five from the
    // game at positions 6 to 10, then the service switches from 11 on.
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 6, labels.begin() + 11),
              (std::vector<std::string>{"RESET Player Data!!!!!", "RESET Player Data but same AB test",
                                        "Set Level", "Set LEVEL_WIN", "Set LEVEL_LOSE"}));
    EXPECT_EQ(labels[11], "Services/Ads never fill: Off");
    EXPECT_TRUE(host.HasLog("event none"));
}

TEST_F(CheatCodeControllerTest, SetLevelTakesWholeNumbersSaturatingAndStartsANewGame) {
    EXPECT_EQ(menu->GetCheatCodeParam("Set Level")->inputParams[0]->value, std::to_string(Player().level));
    struct Case {
        const char* text;
        std::optional<int> level; // none: unchanged, no event
    };
    // A whole number is taken, with or without spaces around it, and one outside the int range is
    // clamped: 2147483648 is one past INT_MAX and gives INT_MAX. Words, fractions, empty text and
    // a double sign leave the level alone.
    for (const Case& c : {Case{"7", 7}, Case{" 12 ", 12}, Case{"99999999999999999999999", INT_MAX},
                          Case{"-99999999999", INT_MIN}, Case{"2147483648", INT_MAX}, Case{"abc", {}},
                          Case{"1.5", {}}, Case{"", {}}, Case{"--3", {}}}) {
        // Each round starts from 3, so an input that is refused must leave exactly 3 behind.
        Player().level = 3;
        events->events.clear();
        Press("Set Level", c.text);
        EXPECT_EQ(Player().level, c.level.value_or(3)) << c.text;
        EXPECT_EQ(events->Count("GamePlay.NEW_GAME"), c.level ? 1 : 0) << c.text;
    }
    // The input keeps the level it showed at registration.
    Player().level = 40;
    // "--3" is the last text the loop typed. Setting the level to 40 does not refresh the input.
    EXPECT_EQ(menu->GetCheatCodeParam("Set Level")->inputParams[0]->value, "--3");

    Press("Set LEVEL_WIN");
    Press("Set LEVEL_LOSE");
    EXPECT_EQ(events->Count("GamePlay.LEVEL_WIN"), 1);
    EXPECT_EQ(events->Count("GamePlay.LEVEL_LOSE"), 1);
}

TEST_F(CheatCodeControllerTest, ArrowKeysStepTheLevelButNotWhileATextFieldHasTheKeyboard) {
    Player().level = 1;
    KeyPress(Engine::KeyCode::LeftArrow);
    EXPECT_EQ(Player().level, 1); // never below 1, and still a new game
    EXPECT_EQ(events->Count("GamePlay.NEW_GAME"), 1);
    KeyPress(Engine::KeyCode::RightArrow);
    EXPECT_EQ(Player().level, 2);
    // One more step would overflow an int, so the level has to stay where it is.
    Player().level = INT_MAX;
    KeyPress(Engine::KeyCode::RightArrow);
    EXPECT_EQ(Player().level, INT_MAX);
    // Left at level 1, right to 2 and right at INT_MAX: three presses raise three events, even
    // though two of them changed nothing.
    EXPECT_EQ(events->Count("GamePlay.NEW_GAME"), 3);

    // Typing into the menu's search field: the arrows are the field's.
    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    host.Step();
    // The point is given as distances from 1080 and 1920, the screen size the menu is laid out for
    // here. If the search field moves, this and the matching PointerUp have to move with it. The
    // frame between them lets the menu see the press before the release.
    host.PointerDown({1080 - 170, 1920 - 60});
    host.Step();
    host.PointerUp({1080 - 170, 1920 - 60});
    host.Step(2);
    // Makes sure the click really gave the field the keyboard, as the checks below would otherwise
    // say nothing about focus.
    ASSERT_TRUE(Engine::Gui::WantsKeyboard());
    Player().level = 5;
    KeyPress(Engine::KeyCode::RightArrow);
    KeyPress(Engine::KeyCode::LeftArrow);
    EXPECT_EQ(Player().level, 5);
    EXPECT_EQ(events->Count("GamePlay.NEW_GAME"), 3);

    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    // With the menu hidden the search field no longer takes the arrows, which leaves the platform
    // as the reason the key does nothing.
    menu->SetCheatCodeState(ShowCheatCodeState::Hide);
    host.Step(2);
    KeyPress(Engine::KeyCode::RightArrow);
    EXPECT_EQ(Player().level, 5); // no level keys on a phone
}

TEST_F(CheatCodeControllerTest, OpeningsPushTheirEventsAndAddTheGameRecordsEntries) {
    // Password prompt, open, hide, open again: one prompt and two openings, which the counts below
    // rely on.
    menu->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    menu->SetCheatCodeState(ShowCheatCodeState::Hide);
    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    // Counts the logged analytics lines for one event. The colon at the end of the prefix keeps an
    // event with a longer name from matching. The messages are held in one local, so that begin
    // and end belong to the same list.
    const auto pushes = [&](std::string_view name) {
        const auto messages = host.Messages();
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.starts_with("AnalyticMockEvent " + std::string(name) + ":");
        });
    };
    EXPECT_EQ(pushes("open_cheat"), 1);
    // Each switch to ShowCheatCode counts as an unlock, whether it comes from the prompt or
    // straight from hidden. Only the prompt itself pushes open_cheat.
    EXPECT_EQ(pushes("unlock_cheat"), 2);

    // Opened twice: one set of the record's entries, the bool one with its value.
    ASSERT_TRUE(menu->GetCheatCodeParam("Game/isDebugReset: False"));
    EXPECT_TRUE(menu->GetCheatCodeParam("Game/emptyData"));
    EXPECT_TRUE(menu->GetCheatCodeParam("Game/abVersion"));
    EXPECT_TRUE(menu->GetCheatCodeParam("Game/timeDelayFullAds"));
    // This field is a DateTime, and no entry is made for it.
    EXPECT_FALSE(menu->GetCheatCodeParam("Game/timeStartLevel"));
    events->events.clear();
    Press("Game/abVersion", "4");
    EXPECT_EQ(Tovik::Pool::Get<Tovik::Game>()->abVersion, 4);
    // Editing this field also raises an event, so the new version is applied and not merely
    // stored.
    EXPECT_EQ(events->Count("GamePlay.APPLY_AB_TEST"), 1);

    // A replaced record: its old entries change nothing and say so.
    Tovik::Pool::Set<Tovik::Game>(std::make_shared<Tovik::Game>());
    Press("Game/abVersion", "9");
    // The new record keeps its default of 0. An entry is tied to the record it was made for and
    // does not follow the pool to the next one.
    EXPECT_EQ(Tovik::Pool::Get<Tovik::Game>()->abVersion, 0);
    EXPECT_TRUE(host.HasLog("CheatCode: Game/abVersion: the record it edits is gone; nothing changed"));
}

TEST_F(CheatCodeControllerTest, ResetsDeleteThePlayerDataAndNoQuitTimeSaveWritesItBack) {
    Player().level = 9;
    host.Step();
    Tovik::ServicesController* hub = Tovik::Controllers::Get<Tovik::ServicesController>().Get();
    ASSERT_NE(hub, nullptr);
    // Stands for a saved AB test choice in the plain store, which the lighter reset must leave in
    // place.
    hub->DataNormal()->SetString("Ver" + std::string("ab_test"), "kept");
    hub->DataNormal()->Save();
    Press("RESET Player Data but same AB test");
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    host.Quit();
    host.Step(2);
    // Checked only after the quit and two more frames, when a save made on the way out would
    // already have written the player record back.
    EXPECT_EQ(hub->DataSecure()->GetObjectJson(Tovik::DataController::PLAYER_DATA_KEY), "");
    EXPECT_EQ(hub->DataNormal()->GetString("Verab_test", ""), "kept");
    // Read back, the empty record is a new player without an error.
    host.ClearLogs();
    // The process goes on here, so the state of a new launch is set by hand: the reset flag clear
    // and a fresh player record in the pool.
    Tovik::Pool::Get<Tovik::Game>()->isDebugReset = false;
    Tovik::Pool::Set<Tovik::PlayerSecret>(std::make_shared<Tovik::PlayerSecret>()); // as a new launch has
    host.Find("EventController/DataController")->GetComponent<Tovik::DataController>()->LoadData();
    EXPECT_EQ(Player().level, 1);
    for (const auto& line : host.Logs()) {
        EXPECT_NE(line.type, Engine::LogType::Error) << line.message;
    }
}

TEST_F(CheatCodeControllerTest, TheFullResetDeletesEverySetting) {
    // A setting that belongs to no part of the game, to show that the full reset clears the whole
    // store and not just known keys.
    Engine::PlayerPrefs::SetInt("some.key", 5);
    Engine::PlayerPrefs::Save();
    Press("RESET Player Data!!!!!");
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    host.Quit();
    host.Step(2);
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("some.key"));
    // The check above sees the store as the quit left it. Opening the file again shows that the
    // deletion reached the disk and that the services did not save their data again on the way
    // out.
    Engine::PlayerPrefs::Open(Engine::Application::PersistentDataPath() / "settings.db");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("some.key"));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(Tovik::ServicesController::SERVICE_DATA_KEY));
}

TEST(TestControllerTest, BobsTheHelloTextAndSpaceReloadsTheFirstScene) {
    TestSupport::FrameworkHost host;
    Engine::Application::SetEditor(true); // every log line passes
    // UIGroup finds the text object through the path "Canvas/Hello", so the two have to be renamed
    // together.
    host.LoadSceneString(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
        {"type": "UIGroup", "textHello": "Canvas/Hello"}], "children": [
        {"name": "Hello", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "hi"}]}]},
      {"name": "EventController", "components": [{"type": "EventController"}], "children": [
        {"name": "TestController", "components": [{"type": "TestController"}]}]}]})");
    host.Step();
    EXPECT_TRUE(host.HasLog("textHello"));
    EXPECT_EQ(Engine::TweenManager::Current().ActiveCount(), 1u);
    auto* hello = host.Find("Canvas/Hello")->GetComponent<Engine::RectTransform>();
    // After two seconds the text is near -200 and after two more it is back near 0, so one full
    // bob takes four seconds. The tolerance of 5 leaves room for the size of the frame steps.
    host.AdvanceTime(2.0);
    EXPECT_NEAR(hello->anchoredPosition.y, -200, 5);
    host.AdvanceTime(2.0);
    EXPECT_NEAR(hello->anchoredPosition.y, 0, 5);
    host.Key(Engine::KeyCode::Space, true);
    host.Step();
    EXPECT_TRUE(host.HasLog("Reload Scene"));
    // The tween has to end with the old scene, or it would go on driving a text object that the
    // reload has replaced.
    EXPECT_EQ(Engine::TweenManager::Current().ActiveCount(), 0u);
}

} // namespace
