// The local ad source's visible stand-in: what covers the screen, for how long, and when the
// show's outcome is told.
#include "common/FrameworkHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "services/ServiceFaults.h"
#include "services/ads/AdStandIn.h"
#include "services/ads/AdsMock.h"
#include "ServiceTestSupport.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Tovik;

namespace {

// The strip's own height of 150 differs on purpose from the 120 of the banner area, so a test can
// tell whether the height was taken over. The stand sorts at 20, above the other canvas, and a
// show lasts 3 seconds.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [{"name": "BottomAds", "components": [{"type": "RectTransform", "sizeDelta": [1080, 120]}]}]},
  {"name": "Stand", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 20},
     {"type": "AdStandIn", "panel": "Stand/Panel", "message": "Stand/Panel/Message",
      "countdown": "Stand/Panel/Countdown", "closeButton": "Stand/Panel/Close", "banner": "Stand/Banner",
      "bannerArea": "Canvas/BottomAds", "seconds": 3}],
   "children": [
    {"name": "Banner", "components": [{"type": "RectTransform", "sizeDelta": [0, 150]}]},
    {"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Image"}],
     "children": [
      {"name": "Message", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Countdown", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]}]}
]})";

class AdStandInTest : public ::testing::Test {
public: // the table's steps reach the host
    AdStandInTest() {
        host.LoadSceneString(SCENE, "stand-in");
        host.Step();
        stand = host.Find("Stand")->GetComponent<AdStandIn>();
        stand->onCover.AddListener([this](bool covered) { covers.push_back(covered); });
    }
    bool Covered() { return host.Find("Stand/Panel")->activeSelf(); }
    std::string TextOf(const char* path) { return host.Find(path)->GetComponent<Engine::Text>()->text; }
    // The callback refers to the fixture and appends, so both the number and the order of outcomes
    // can be checked.
    AdsCallback Record() {
        return [this](const AdsEventArgs& r) { outcomes.push_back(r); };
    }
    // "kind loaded" for each line of the mock's file.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        // Each line is a JSON object of its own. Lines add up from show to show, so a test that
        // wants a single show's line has to remove the file first.
        for (const auto& line : ServiceTest::ReadLines(AdsMock::EventFilePath())) {
            const auto o = boost::json::parse(line).as_object();
            lines.push_back(std::string(o.at("kind").as_string()) + " " +
                            (o.at("loaded").as_bool() ? "loaded" : "unloaded"));
        }
        return lines;
    }

    // Declared first, so it is built before the mock and destroyed after it.
    TestSupport::FrameworkHost host;
    AdStandIn* stand = nullptr;
    AdsMock mock{false};
    std::vector<AdsEventArgs> outcomes;
    std::vector<bool> covers;
};

TEST_F(AdStandInTest, AnInterstitialCoversTheScreenForThreeSecondsAndOnlyThenReportsItsOutcome) {
    EXPECT_FALSE(Covered());
    mock.Show(AdsEnum::INTERSTITIAL, Record());
    EXPECT_TRUE(Covered());
    EXPECT_EQ(TextOf("Stand/Panel/Message"), "Stands in for an interstitial ad");
    EXPECT_EQ(TextOf("Stand/Panel/Countdown"), "Closes in 3");
    EXPECT_EQ(covers, std::vector<bool>{true});
    host.AdvanceTime(2.9);
    EXPECT_TRUE(Covered());
    // With 0.1 seconds left the countdown shows 1: the remaining time is rounded up, so it does
    // not read 0 while the screen is still covered.
    EXPECT_EQ(TextOf("Stand/Panel/Countdown"), "Closes in 1");
    EXPECT_TRUE(outcomes.empty());
    // Brings the total to 3.1, just past the three seconds; the outcome must not arrive before
    // this point.
    host.AdvanceTime(0.2);
    EXPECT_FALSE(Covered());
    EXPECT_EQ(covers, (std::vector<bool>{true, false}));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].isSuccess);
    EXPECT_FALSE(outcomes[0].isSkip);
    EXPECT_EQ(Lines(), std::vector<std::string>{"show loaded"}) << "an ad was shown, so one was there";
}

// How each other show ends: the outcome, whether the screen was covered, and the mock's line.
TEST_F(AdStandInTest, EachShowEndsOnceWithItsOutcomeAndItsLine) {
    struct Case {
        const char* what;
        AdsEnum placement;
        bool fails;
        std::function<void(AdStandInTest&)> during; // what ends it before its three seconds
        bool success;
        bool covered;
        std::string message;
        std::string line;
    };
    // Closing early and switching the stand off both end the show as a success, as running out of
    // time does. Only the fault fails, and it does so without covering the screen, with an
    // unloaded line in the file.
    const std::vector<Case> cases = {
        {"the close button", AdsEnum::INTERSTITIAL, false,
         [](AdStandInTest& t) { t.host.Find("Stand/Panel/Close")->GetComponent<Engine::Button>()->Press(); },
         true, true, "Stands in for an interstitial ad", "show loaded"},
        {"a rewarded ad", AdsEnum::REWARD, false, nullptr, true, true,
         "Stands in for a rewarded ad: reward granted", "show loaded"},
        {"the show fault", AdsEnum::INTERSTITIAL, true, nullptr, false, false, "", "show_failed unloaded"},
        {"the stand-in switched off", AdsEnum::INTERSTITIAL, false,
         [](AdStandInTest& t) { t.host.Find("Stand")->SetActive(false); }, true, true,
         "Stands in for an interstitial ad", "show loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // File, outcomes and covers are all reset, because one fixture serves every row and each
        // row expects exactly one show.
        std::filesystem::remove(AdsMock::EventFilePath());
        outcomes.clear();
        covers.clear();
        ServiceFaults::SetAdsShowFails(c.fails);
        mock.Show(c.placement, Record());
        EXPECT_EQ(Covered(), c.covered);
        if (c.covered) {
            EXPECT_EQ(TextOf("Stand/Panel/Message"), c.message);
        }
        host.Step();
        if (c.during) {
            c.during(*this);
        }
        // A show that was ended early must be over well before its three seconds, so only 0.1
        // passes. The others get the full time, which for the fault row also shows that no second
        // outcome follows.
        host.AdvanceTime(c.during ? 0.1 : 3.1);
        EXPECT_FALSE(Covered());
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].isSuccess, c.success);
        // One cover and one uncover for a visible show, and no event at all for a failed one.
        EXPECT_EQ(covers, c.covered ? (std::vector<bool>{true, false}) : std::vector<bool>{});
        EXPECT_EQ(Lines(), std::vector<std::string>{c.line});
        // Undoes what the row changed: a stand left inactive or a fault left on would spoil the
        // next show.
        host.Find("Stand")->SetActive(true);
        ServiceFaults::SetAdsShowFails(false);
    }
}

// The second request is refused and must not disturb the first. Its failure is therefore the first
// outcome to arrive, the message stays that of the interstitial, and the first show reports its
// success after its own time.
TEST_F(AdStandInTest, ASecondShowWhileOneCoversTheScreenFailsAtOnce) {
    mock.Show(AdsEnum::INTERSTITIAL, Record());
    mock.Show(AdsEnum::REWARD, Record());
    host.Step();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].isSuccess);
    EXPECT_EQ(TextOf("Stand/Panel/Message"), "Stands in for an interstitial ad");
    host.AdvanceTime(3.1);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[1].isSuccess);
}

TEST_F(AdStandInTest, TheBannerStripFillsTheBannerAreaWhileTheBannerIsOn) {
    auto* strip = host.Find("Stand/Banner");
    EXPECT_TRUE(strip->activeSelf());
    // 120 is the height of the banner area, not the 150 given to the strip in the scene.
    EXPECT_FLOAT_EQ(strip->GetComponent<Engine::RectTransform>()->sizeDelta.y, 120.0f);
    host.Find("Canvas/BottomAds")->GetComponent<Engine::RectTransform>()->sizeDelta.y = 180;
    // The height is followed during a step, so a change of the area shows one step later. Hiding
    // and showing through the mock take effect without one.
    host.Step();
    EXPECT_FLOAT_EQ(strip->GetComponent<Engine::RectTransform>()->sizeDelta.y, 180.0f);
    mock.Hide(AdsEnum::BANNER_BOTTOM);
    EXPECT_FALSE(strip->activeSelf());
    // The banner is shown without a callback, which has to be accepted.
    mock.Show(AdsEnum::BANNER_BOTTOM, nullptr);
    EXPECT_TRUE(strip->activeSelf());
    host.Find("Canvas/BottomAds")->SetActive(false); // no ads: no banner area
    host.Step();
    EXPECT_FALSE(strip->activeSelf());
}

} // namespace
