/*
 * Drives the TouchRotate component in a test host: a JSON scene is loaded, pointer events are
 * queued, and a Step lets the component see them. Results are read back from the activeSelf flags
 * of three backgrounds, from _tapCount and from the host's log.
 */
#include "titles/video/TouchRotate.h"
#include "common/VideoTitleHost.h"

#include <gtest/gtest.h>

namespace {

// The order A, B, C matches the indices of _bg, so the position of `true` is the index shown. Each
// scene must hold all three objects, as the result of Find is dereferenced unchecked.
std::vector<bool> Shown(TestSupport::VideoTitleHost& host) {
    return {host.Find("Bg/A")->activeSelf(), host.Find("Bg/B")->activeSelf(),
            host.Find("Bg/C")->activeSelf()};
}

// Press and release get a step each, so they fall in separate frames and one call makes one
// release.
void Tap(TestSupport::VideoTitleHost& host) {
    host.PointerDown({540, 960});
    host.Step();
    host.PointerUp({540, 960});
    host.Step();
}

TEST(TouchRotate, EachReleaseShowsTheNextBackgroundAndHidesTheOthers) {
    TestSupport::VideoTitleHost host;
    host.LoadSceneString(R"({"objects": [
        {"name": "Bg", "children": [{"name": "A"}, {"name": "B", "active": false}, {"name": "C", "active": false}]},
        {"name": "Rotate", "components": [{"type": "TouchRotate", "_bg": ["Bg/A", "Bg/B", "Bg/C"]}]}]})");
    host.Step(3);
    EXPECT_EQ(Shown(host), (std::vector<bool>{true, false, false})) << "nothing changes without a release";
    host.PointerDown({10, 10});
    host.Step(2);
    EXPECT_EQ(Shown(host), (std::vector<bool>{true, false, false})) << "a press is no release";
    host.PointerUp({10, 10});
    host.Step();
    EXPECT_EQ(Shown(host), (std::vector<bool>{false, true, false}));
    Tap(host);
    EXPECT_EQ(Shown(host), (std::vector<bool>{false, false, true}));
    Tap(host);
    EXPECT_EQ(Shown(host), (std::vector<bool>{true, false, false}));
    // One release by hand and two taps: the count reaches 3 while the picture has wrapped round to
    // A.
    EXPECT_EQ(host.Find("Rotate")->GetComponent<Tovik::TouchRotate>()->_tapCount, 3);
}

TEST(TouchRotate, NoBackgroundsCountsTapsOnlyAndAMissingOneIsToldAndSkipped) {
    TestSupport::VideoTitleHost host;
    host.LoadSceneString(R"({"objects": [
        {"name": "Bg", "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]},
        {"name": "Empty", "components": [{"type": "TouchRotate"}]},
        {"name": "Gappy", "components": [{"type": "TouchRotate", "_bg": ["Bg/A", null, "Bg/C"]}]}]})");
    host.Step();
    EXPECT_TRUE(host.HasLog("TouchRotate Gappy: _bg[1] is missing"))
        << ::testing::PrintToString(host.Messages());
    // One tap reaches both components in the scene, so Empty and Gappy each move on by one.
    Tap(host);
    EXPECT_EQ(host.Find("Empty")->GetComponent<Tovik::TouchRotate>()->_tapCount, 1);
    EXPECT_EQ(Shown(host), (std::vector<bool>{false, true, false}))
        << "index 1 is the gap: A and C off, B untouched";
    Tap(host);
    EXPECT_EQ(Shown(host), (std::vector<bool>{false, true, true}));
}

} // namespace
