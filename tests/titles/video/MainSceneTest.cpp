#include "common/VideoTitleHost.h"
#include "data/Game.h"
#include "data/PlayerSecret.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Pool.h"
#include "game/GameController.h"
#include "game/GamePlayGroup.h"
#include "services/ServicesController.h"
#include "services/abtest/ABTestController.h"
#include "services/ads/AdsController.h"
#include "ui/ScreenInGame.h"
#include "ui/ScreenLevelLose.h"
#include "ui/ScreenLevelWin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Tovik;

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped scene, as a device runs it: held at the consent panel on a fresh install, then the
// level loop through its screens.
TEST(MainSceneTest, ShippedGameWaitsForConsentThenPlaysLevelsThroughItsScreens) {
    setenv("TOVIK_NO_OPEN", "1", 1);
    TestSupport::VideoTitleHost host;
    host.LoadSceneFile(Engine::Assets::Root() / "scenes" / "main.json");
    host.Step(2);
    ASSERT_TRUE(EventController::Instance());
    EXPECT_FALSE(EventController::Instance()->IsCollected());
    EXPECT_TRUE(host.Find("Consent/Canvas/Panel")->activeInHierarchy());
    EXPECT_FALSE(Pool::Get<GamePlayGroup>()->GameState()); // no level started
    EXPECT_EQ(Pool::Get<PlayerSecret>()->levelTracking, 1);

    ASSERT_TRUE(host.Click("Consent/Canvas/Panel/BtnAccept"));
    host.Step(3);
    EXPECT_TRUE(EventController::Instance()->IsCollected());
    EXPECT_FALSE(host.Find("Consent/Canvas")->activeInHierarchy());
    ASSERT_TRUE(Controllers::Get<GameController>());
    ASSERT_TRUE(Controllers::Get<AdsController>());
    ASSERT_TRUE(Controllers::Get<ABTestController>());
    EXPECT_FLOAT_EQ(CameraHelper::MainCamHeight, 19.2f);
    // The first level is on, its label on the in-game screen.
    auto gamePlay = Pool::Get<GamePlayGroup>();
    EXPECT_EQ(gamePlay->GameState(), Pool::Get<ScreenInGame>().Get());
    EXPECT_EQ(host.Find("Canvas/Screens/InGame/TxtLevel")->GetComponent<Engine::Text>()->text, "LEVEL 1");
    // The shipped A/B test drew a variant; its empty hook tables stop the apply, the delay stays.
    EXPECT_TRUE(host.HasLog("List Update AB Action Not Equal List AB Test"));
    EXPECT_EQ(Pool::Get<Game>()->timeDelayFullAds, 30.0f);

    ASSERT_TRUE(host.Click("Canvas/Screens/InGame/BtnWin"));
    host.Step(30);
    EXPECT_EQ(gamePlay->GameState(), Pool::Get<ScreenLevelWin>().Get());
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 2);
    ASSERT_TRUE(host.Click("Canvas/Screens/Win/BtnNext"));
    host.Step(30);
    EXPECT_EQ(gamePlay->GameState(), Pool::Get<ScreenInGame>().Get());
    EXPECT_EQ(host.Find("Canvas/Screens/InGame/TxtLevel")->GetComponent<Engine::Text>()->text, "LEVEL 2");
    // The interstitial of the first level end, through the local ad stand-in.
    EXPECT_NE(
        ReadAll(host.DataDir() / "ads_events.jsonl").find(R"("kind":"show","placement":"INTERSTITIAL")"),
        std::string::npos);

    ASSERT_TRUE(host.Click("Canvas/Screens/InGame/BtnLose"));
    host.Step(30);
    EXPECT_EQ(gamePlay->GameState(), Pool::Get<ScreenLevelLose>().Get());
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 2);
    // On a device the bottom ad area waits for the ads' start-up event, then takes the banner's
    // height: the stand-in's 50 density-independent pixels at 320 dpi, on the reference screen.
    auto* area = host.Find("Canvas/BottomAds")->GetComponent<Engine::RectTransform>();
    EXPECT_FLOAT_EQ(area->sizeDelta.y, 150.0f);
    EventController::RaiseEvent(EventList::Service::INIT_AD_DONE);
    EXPECT_FLOAT_EQ(area->sizeDelta.y, 100.0f);
}

} // namespace
