/*
 * Plays the level loop end to end on a scene assembled from JSON, with scripted ads, recorded
 * analytics and a clock that moves only when told to. A test loads the game, swaps in the scripted
 * ads, raises gameplay events and steps frames, then compares the reported pushes, the journal of
 * events and the pooled player record. The order matters: the hub exists only once the scene is
 * loaded, and an ad step may finish on a later frame than the event that began it. Other tests
 * cover missing scene pieces, extreme level numbers and the banner area's size.
 */
#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "data/SecurityLocalPrefs.h"
#include "engine/core/Application.h"
#include "engine/time/WallClock.h"
#include "engine/ui/RectTransform.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "game/GameController.h"
#include "game/TrackingEvent.h"
#include "services/HubFixture.h"
#include "services/ads/AdsController.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Tovik;
using HubTest::Journal;
namespace Play = EventList::GamePlay;

namespace {

// The UI group with the three state screens and the bottom ad area, the confetti, and the
// controllers in the shipped order.
std::string GameScene(bool withScreens = true, bool withConfetti = true, bool withHub = true) {
    // Begins with its own comma because it follows the BottomAds child. Left empty, the children
    // list is still valid JSON.
    std::string screens = withScreens ? R"(,
          {"name": "InGame", "active": false, "components": [{"type": "RectTransform"}, {"type": "ScreenInGame"}]},
          {"name": "Win", "active": false, "components": [{"type": "RectTransform"}, {"type": "ScreenLevelWin"}]},
          {"name": "Lose", "active": false, "components": [{"type": "RectTransform"}, {"type": "ScreenLevelLose"}]})"
                                      : "";
    // Ends with a comma because the EventController object comes after it in the scene; the hub
    // string does the same for the data object.
    std::string confetti =
        withConfetti ? R"({"name": "Confetti", "components": [{"type": "ConfettiGroup"}]},)" : "";
    std::string hub = withHub ? HubTest::HubObject() + "," : "";
    return R"({"objects": [
      {"name": "Modules", "components": [{"type": "ModuleController"}]},
      {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
          {"type": "CanvasScaler", "referenceResolution": [1080, 1920]},
          {"type": "UIGroup", "canvasScaler": "Canvas", "bottomAds": "Canvas/BottomAds"}],
       "children": [{"name": "BottomAds", "components": [{"type": "RectTransform", "sizeDelta": [1080, 50]}]})" +
           screens + R"(]},
      )" + confetti +
           R"(
      {"name": "EventController", "components": [{"type": "EventController"}], "children": [)" +
           hub + HubTest::DataObject() + R"(,
          {"name": "AB", "components": [{"type": "ABTestController"}]},
          {"name": "Game", "components": [{"type": "GameController"}]},
          {"name": "UI", "components": [{"type": "UIController"}]},
          {"name": "Ads", "components": [{"type": "AdsController"}]},
          {"name": "GamePlay", "components": [{"type": "GamePlayGroup"}]},
          )" +
           HubTest::RecorderObject() + "]}]}";
}

class GameFlowTest : public HubTest::HubFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the clock is pinned to a fixed day, so elapsed
        // play time is exactly what PlayFor adds.
        HubFixture::SetUp();
        Engine::WallClock::SetManual(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1});
    }
    // Loads the game; the first level has started once the first frame ran.
    void LoadGame(const std::string& scene, const std::string& servicesJson = "{}") {
        // Written before the load, so the file is already there for whatever reads it while the
        // scene starts.
        assets.Write("config/services.json", servicesJson);
        host.LoadSceneString(scene);
        host.Step();
        // The scene's ModuleController sets the log filter while it loads, so this has to come
        // afterwards or it would be overwritten.
        Engine::Debug::SetFilterLogType(Engine::LogType::Log);
    }
    // Call it after LoadGame, since the hub comes from the scene. One interstitial is marked as
    // loaded so an ad step has something to show.
    std::shared_ptr<HubTest::ScriptedAds> Ads() {
        auto ads = ScriptAds(*Hub());
        ads->loaded.insert(AdsEnum::INTERSTITIAL);
        return ads;
    }
    // Moves the clock only. No frame runs, so nothing reacts until an event is raised or the host
    // is stepped.
    void PlayFor(int seconds) { Engine::WallClock::Advance(std::chrono::seconds{seconds}); }
    int Seen(std::string_view name) const { return SeenCount(std::string(name)); }
    // Searches the whole log of the fixture's host, not just the latest lines. A host made inside
    // a test is not covered, so such a test has to scan its own log.
    bool HasWarning(std::string_view part) const {
        for (const auto& line : host.Logs()) {
            if (line.type == Engine::LogType::Warning && line.message.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The pushes as "name {game's own keys}", the hub's counters left out.
    std::vector<std::string> Reported() {
        std::vector<std::string> out;
        for (const auto& p : pushes) {
            std::string line = p.name;
            for (const auto& kv : p.params) {
                if (kv.key() != "count" && kv.key() != "Dx" && kv.key() != "Dy") {
                    // Values are written as JSON, so numbers and booleans appear bare, as in
                    // "game_over level=1 time=12 isWin=true".
                    line += " " + std::string(kv.key()) + "=" + boost::json::serialize(kv.value());
                }
            }
            out.push_back(line);
        }
        // Emptied so the next call returns only what was pushed after this one.
        pushes.clear();
        return out;
    }
};

TEST_F(GameFlowTest, LevelLoopReportsEachStepWithItsParameters) {
    LoadGame(GameScene());
    // The first level started before the test could swap the sinks: replay it.
    auto ads = Ads();
    // The cast checks nothing at run time, so it relies on the hub's first analytics sink being a
    // RecordingSink.
    auto* sink = static_cast<HubTest::RecordingSink*>(Hub()->Analytics().at(0).get());

    struct Step {
        std::string_view event;
        int playSeconds;
        std::vector<std::string> reported;
        int level; // the player's level afterwards
    };
    const Step steps[] = {
        // The replayed start of level 1: already its first time.
        {Play::NEW_GAME, 0, {"play_level level=1", "play_level_1"}, 1},
        {Play::LEVEL_WIN, 12, {"game_over level=1 time=12 isWin=true"}, 2},
        // The interstitial is shown; the next level starts on a later frame.
        {Play::END_LEVEL_ADS,
         0,
         {"show_full_ad", "play_level level=2", "play_level_first_time level=2", "play_level_2"},
         2},
        {Play::LEVEL_LOSE, 40, {"game_over level=2 time=40 isWin=false"}, 2},
        // Under the cool-down: no ad, the same level again at once.
        {Play::END_LEVEL_ADS, 0, {"play_level level=2", "play_level_2"}, 2},
        {Play::LEVEL_SKIP, 5, {"game_over level=2 time=5 isWin=true"}, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        // Time moves before the event, so playSeconds is the time since the last level start.
        // Twelve seconds after NEW_GAME, the win reports time=12; the skip comes 5 seconds after
        // the restart of level 2 and reports time=5.
        PlayFor(s.playSeconds);
        EventController::RaiseEvent(s.event);
        // A level that follows an interstitial starts on a later frame, so its pushes would be
        // missing if they were read right after the event.
        host.Step(2);
        EXPECT_EQ(Reported(), s.reported);
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, s.level);
    }
    // Two ad steps but one show: the second came only 40 seconds of play after the first, within
    // the cool-down.
    EXPECT_EQ(ads->Count("show", AdsEnum::INTERSTITIAL), 1);
    // Still 2 although the player's level is now 3, because level 3 has not been started.
    EXPECT_EQ(sink->properties["Level"], "2");
    // Each outcome saved once, the new level already in the stored record.
    EXPECT_EQ(Seen(EventList::SAVE_DATA), 3);
    EXPECT_NE(SecurityLocalPrefs::GetSecurityValue("PlayerData").find(R"("level":3)"), std::string::npos);
}

TEST_F(GameFlowTest, RestartFromTheInGameScreenStartsTheSameLevelWithoutSaving) {
    LoadGame(GameScene());
    Ads();
    // A copy, so it keeps the first stamp when the restart writes a new one.
    const DateTime firstStart = Pool::Get<Game>()->timeStartLevel;
    PlayFor(3);
    // Drops what the load recorded, so the save count below covers the restart alone.
    Journal().clear();
    EventController::RaiseEvent(Play::END_LEVEL_ADS);
    host.Step(2);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"show_full_ad", "play_level level=1", "play_level_1"}));
    // Exactly three seconds, because stepping frames does not move the manual clock.
    EXPECT_EQ(Pool::Get<Game>()->timeStartLevel - firstStart, DateTime::Ticks(std::chrono::seconds{3}));
    EXPECT_EQ(Seen(EventList::SAVE_DATA), 0);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 1);
}

TEST_F(GameFlowTest, MilestonesAndTheCounterHoldAcrossTheWholeIntRange) {
    struct Case {
        int level;
        bool milestone;
    };
    // The positive milestones here are a single digit followed by any number of zeros: 9, 20 and
    // 1000 pass, while 110 and 250 fail on their second digit. Zero passes and negative levels do
    // not.
    const Case cases[] = {{1, true},    {9, true},          {10, true},       {11, false},  {19, false},
                          {20, true},   {90, true},         {100, true},      {110, false}, {250, false},
                          {1000, true}, {2000000000, true}, {INT_MAX, false}, {0, true},    {-5, false},
                          {-10, false}, {INT_MIN, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameController::IsLevelMilestone(c.level), c.milestone) << c.level;
    }

    LoadGame(GameScene());
    Ads();
    Pool::Get<PlayerSecret>()->level = INT_MAX;
    EventController::RaiseEvent(Play::NEW_GAME);
    EventController::RaiseEvent(Play::LEVEL_WIN);
    EventController::RaiseEvent(Play::LEVEL_WIN);
    // Two wins leave the level at the top of the range. Adding one to INT_MAX would overflow a
    // signed int, which is undefined behaviour in C++.
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, INT_MAX);
    // A level raised twice without a new game in between.
    Pool::Get<PlayerSecret>()->level = 5;
    EventController::RaiseEvent(Play::LEVEL_WIN);
    EventController::RaiseEvent(Play::LEVEL_WIN);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 7);
}

TEST_F(GameFlowTest, LevelEndWithoutAStampedStartReportsTimeZeroWithAWarning) {
    LoadGame(GameScene());
    Ads();
    // Replaces the record that the first level stamped with one that carries no start time.
    Pool::Set<Game>(std::make_shared<Game>());
    EventController::RaiseEvent(Play::LEVEL_LOSE);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"game_over level=1 time=0 isWin=false"}));
    EXPECT_TRUE(HasWarning("start time was never set"));
    // A start a long time back saturates instead of wrapping.
    Pool::Get<Game>()->timeStartLevel = DateTime(1, 1, 1, 0, 0, 1);
    EventController::RaiseEvent(Play::LEVEL_LOSE);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"game_over level=1 time=2147483647 isWin=false"}));
}

TEST_F(GameFlowTest, DoubleTapOnNextRunsOneAdStepAndStartsOneLevel) {
    LoadGame(GameScene());
    auto ads = Ads();
    EventController::RaiseEvent(Play::LEVEL_WIN);
    // Cleared after the win, so the count of NEW_GAME below covers only the two taps.
    Journal().clear();
    EventController::RaiseEvent(Play::END_LEVEL_ADS);
    // The first step is still waiting for its ad, so this tap gets a warning and opens no second
    // step.
    EventController::RaiseEvent(Play::END_LEVEL_ADS);
    EXPECT_TRUE(HasWarning("an end-of-level ad step is still running"));
    host.Step(3);
    EXPECT_EQ(ads->Count("show", AdsEnum::INTERSTITIAL), 1);
    EXPECT_EQ(Seen(Play::NEW_GAME), 1);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->levelTracking, 2);

    // With no ads the step closes inside the event: every tap is a step of its own.
    Hub()->ActiveNoAds(true);
    Journal().clear();
    EventController::RaiseEvent(Play::END_LEVEL_ADS);
    EXPECT_EQ(Seen(Play::NEW_GAME), 1);
    EXPECT_FALSE(Controllers::Get<AdsController>()->IsAdStepPending());
}

TEST_F(GameFlowTest, AnAdSourceAnsweringOneShowTwiceStartsOneLevel) {
    LoadGame(GameScene());
    auto ads = Ads();
    // The scripted source now answers a single show two times. The second answer has to find the
    // step already closed, or it would start another level.
    ads->showAnswers = 2;
    EventController::RaiseEvent(Play::LEVEL_WIN);
    Journal().clear();
    EventController::RaiseEvent(Play::END_LEVEL_ADS);
    host.Step(3);
    EXPECT_EQ(ads->Count("show", AdsEnum::INTERSTITIAL), 1);
    EXPECT_EQ(Seen(Play::NEW_GAME), 1);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->levelTracking, 2);
    EXPECT_FALSE(Controllers::Get<AdsController>()->IsAdStepPending());
}

TEST_F(GameFlowTest, MissingPiecesWarnOnceAndAWinStillCounts) {
    struct Case {
        const char* what;
        bool screens, confetti, hub;
        const char* warning;
    };
    const Case cases[] = {
        {"no screens", false, true, true, "no ScreenLevelWin under the UI group"},
        {"no confetti", true, false, true, "no confetti group"},
        {"no hub", true, true, false, "the level end is not reported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This case has a host of its own beside the fixture's. The assets are applied after it is
        // made and before the scene loads.
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Journal().clear();
        fresh.LoadSceneString(GameScene(c.screens, c.confetti, c.hub));
        fresh.Step();
        // No ads are scripted in this test, because in one case there is no hub to attach them to.
        EventController::RaiseEvent(Play::LEVEL_WIN);
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 2);
        EXPECT_EQ(Seen(EventList::SAVE_DATA), 1);
        int warnings = 0;
        for (const auto& line : fresh.Logs()) {
            warnings +=
                line.type == Engine::LogType::Warning && line.message.find(c.warning) != std::string::npos;
        }
        // One win was raised, so a count of one rules out both silence and a repeated warning.
        EXPECT_EQ(warnings, 1);
        // The loop goes on.
        EventController::RaiseEvent(Play::END_LEVEL_ADS);
        fresh.Step(2);
        // The next level starts in each case, even where no hub is there to show an ad.
        EXPECT_EQ(Pool::Get<PlayerSecret>()->levelTracking, 2);
    }
}

TEST_F(GameFlowTest, BannerAreaIsTheScaledBannerHeightWithinItsBounds) {
    struct Case {
        bool editor;
        float banner; // the ad source's, in pixels
        int screenHeight;
        float safeY;
        float expected;
    };
    // The height in canvas units is pixels times 1920 over the screen height, held between 100 and
    // 200. At height 960 the ratio is 2, so 150 pixels become 300 and are cut to 200. On a 1920
    // screen, a 120 pixel banner with 30 pixels of safe area gives 150.
    const Case cases[] = {
        {true, 0, 1920, 0, 150},     // the editor's 150 pixels on the reference screen
        {true, 0, 960, 0, 200},      // 300 canvas units, clamped
        {false, 40, 1920, 0, 100},   // 40, clamped up
        {false, 120, 1920, 30, 150}, // the safe area's bottom counts
        {false, 120, 0, 0, 100},     // no screen height: no ratio, the low bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TestSupport::FrameworkHost fresh;
        assets.Apply();
        Engine::Application::SetEditor(c.editor);
        // Starts from the current screen values, so only the height and the safe area's bottom
        // differ between cases.
        Engine::ScreenInfo screen = Engine::Application::Screen();
        screen.height = c.screenHeight;
        screen.safeY = c.safeY;
        Engine::Application::SetScreen(screen);
        fresh.LoadSceneString(GameScene());
        fresh.Step();
        auto ads = std::make_shared<HubTest::ScriptedAds>();
        ads->bannerHeight = c.banner;
        Hub()->SetAdsService(ads);
        // The ad source was swapped after the scene had started, so the size has to be worked out
        // again with the new banner height.
        Controllers::Get<AdsController>()->UpdateWhiteBannerSize();
        auto* area = fresh.Find("Canvas/BottomAds")->GetComponent<Engine::RectTransform>();
        EXPECT_FLOAT_EQ(area->sizeDelta.y, c.expected);
        // Only the height is adjusted; the width stays the 1080 written in the scene.
        EXPECT_FLOAT_EQ(area->sizeDelta.x, 1080);
    }
}

} // namespace

