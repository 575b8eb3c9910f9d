#include "EngineProbe.h"

#include "engine/HeadlessHost.h"
#include "engine/Input.h"

#include <gtest/gtest.h>

using Engine::Input;
using Engine::KeyCode;
using EngineTest::Probe;

namespace {

// What one probe saw of button 0 and the space key in each frame.
struct Seen {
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
    host.Step();
    Input::SetMousePosition({10, 20});
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, true); // no second press
    Input::SetKey(KeyCode::Space, true);
    host.Step(2);
    Input::SetMouseButton(0, false);
    Input::SetKey(KeyCode::Space, false);
    Input::SetMouseButton(7, true); // no such button: ignored
    host.Step(2);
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
