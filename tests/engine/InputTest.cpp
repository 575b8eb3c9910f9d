/*
 * Checks what a component sees of the static Input state while frames are stepped by a headless
 * host. The test body sets buttons, keys and touches between calls to Step, and a Probe's react
 * callback reads Input during Update, so the samples show one frame's view each. Both tests reset
 * the probes before loading their scene.
 */
#include "EngineProbe.h"

#include "engine/play/HeadlessHost.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using Engine::Input;
using Engine::KeyCode;
using EngineTest::Probe;

namespace {

// What one probe saw of button 0 and the space key in each frame.
struct Seen {
    // The order matters: the probe's samples and the expected table both fill these by position,
    // the button's three first and then the key's.
    bool held, down, up, key, keyDown, keyUp;
    bool operator==(const Seen&) const = default;
};

TEST(Input, AChangeBetweenFramesShowsInTheNextFrameOnly) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    std::vector<Seen> seen;
    host.Find("P")->GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
        if (hook == "Update") {
            seen.push_back({Input::GetMouseButton(0), Input::GetMouseButtonDown(0),
                            Input::GetMouseButtonUp(0), Input::GetKey(KeyCode::Space),
                            Input::GetKeyDown(KeyCode::Space), Input::GetKeyUp(KeyCode::Space)});
        }
    };
    // One frame before any input gives the first, all-false row.
    host.Step();
    Input::SetMousePosition({10, 20});
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, true); // no second press
    Input::SetKey(KeyCode::Space, true);
    // The first of these frames sees held and down, the second only held, since the down flag
    // lasts a single frame.
    host.Step(2);
    Input::SetMouseButton(0, false);
    Input::SetKey(KeyCode::Space, false);
    Input::SetMouseButton(7, true); // no such button: ignored
    host.Step(2);
    // One row for each stepped frame, 1 + 2 + 2 = 5, so a missing or repeated Update fails the
    // comparison too.
    const std::vector<Seen> expected = {
        {false, false, false, false, false, false}, {true, true, false, true, true, false},
        {true, false, false, true, false, false},   {false, false, true, false, false, true},
        {false, false, false, false, false, false},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Input::MousePosition(), (Engine::Vector2{10, 20}));
    EXPECT_FALSE(Input::GetMouseButton(7));
}

} // namespace

namespace {

// Two fingers: the first drives the pointer state; the second shows in the frame's events only
// while multi-touch is on.
TEST(Input, OnlyThePrimaryTouchDrivesThePointerAndMultiTouchOffDropsTheOthers) {
    for (bool multiTouch : {true, false}) {
        SCOPED_TRACE(multiTouch ? "multi-touch on" : "multi-touch off");
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Input::SetMultiTouchEnabled(multiTouch);
        std::vector<int> pointers; // ids of the pointer events each frame saw
        host.Find("P")->GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
            if (hook == "Update") {
                for (const auto& e : Input::Events()) {
                    pointers.push_back(e.pointerId);
                }
            }
        };
        host.PointerDown({100, 100}, 1);
        host.Step();
        host.PointerDown({500, 500}, 2);
        host.PointerMove({600, 600}, 2);
        host.Step();
        // The second finger has moved to 600, 600 by now, yet the pointer stays where the first
        // one went down.
        EXPECT_EQ(Input::MousePosition(), Engine::Vector2(100, 100));
        EXPECT_TRUE(Input::GetMouseButton(0));
        host.PointerUp({600, 600}, 2);
        host.Step();
        EXPECT_TRUE(Input::GetMouseButton(0)) << "the second finger's release is not the first's";
        host.PointerUp({120, 120}, 1);
        host.Step();
        EXPECT_FALSE(Input::GetMouseButton(0));
        EXPECT_EQ(Input::MousePosition(), Engine::Vector2(120, 120));
        // With multi-touch on the ids are down 1, down 2, move 2, up 2, up 1. With it off the
        // three events of finger 2 drop out.
        EXPECT_EQ(pointers, multiTouch ? (std::vector<int>{1, 2, 2, 2, 1}) : (std::vector<int>{1, 1}));
    }
}

} // namespace
