/*
 * Checks how CommonButton wires a button to the event system: a click on the object must raise the
 * event name set last, and a recorder below the EventController logs what arrives. The second test
 * covers an object without a Button, which must give one log line with its path.
 */
#include "framework/CommonButton.h"
#include "common/EventRecorder.h"
#include "common/FrameworkHost.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [
     {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
       {"type": "CommonButton"}]},
     {"name": "Bare", "components": [{"type": "RectTransform"}, {"type": "CommonButton"}]}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "EventController", "components": [{"type": "EventController"}],
   "children": [{"name": "Recorder", "components": [{"type": "RaisedEvents"}]}]}]})";

// A listener is added first and then SetEvent runs twice, so a single recorded event proves that
// each call replaces what was wired before.
TEST(CommonButton, AClickRaisesTheLastEventSetAndNothingElse) {
    TestSupport::FrameworkHost host;
    host.LoadSceneString(SCENE, "buttons");
    host.Step();
    auto* common = host.Find("Canvas/Play")->GetComponent<Tovik::CommonButton>();
    int sceneListener = 0;
    host.Find("Canvas/Play")->GetComponent<Engine::Button>()->onClick.AddListener([&] { ++sceneListener; });
    common->SetEvent("GamePlay.LEVEL_WIN");
    common->SetEvent("GamePlay.LEVEL_LOSE");
    // Asserted, because without a delivered click the checks below would say nothing about the
    // wiring.
    ASSERT_TRUE(host.Click("Canvas/Play"));
    auto* recorder = host.Find("EventController/Recorder")->GetComponent<TestSupport::EventRecorder>();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"GamePlay.LEVEL_LOSE"});
    EXPECT_EQ(sceneListener, 0) << "earlier listeners are removed";
}

TEST(CommonButton, WithoutAButtonItSaysWhereAndWiresNothing) {
    TestSupport::FrameworkHost host;
    host.LoadSceneString(SCENE, "buttons");
    host.Find("Canvas/Bare")->GetComponent<Tovik::CommonButton>()->SetEvent("GamePlay.LEVEL_WIN");
    // Exactly one line is expected, so a repeated warning fails as well.
    EXPECT_EQ(host.CountLog("CommonButton Canvas/Bare: no Button on this object"), 1);
}

} // namespace
