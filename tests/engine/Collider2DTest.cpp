/*
 * Loads a small scene into a headless host and checks which collider a world point hits and which
 * object gets the pointer callbacks. The fixture registers the component types, loads the scene
 * and steps once before each test; the tests then query Physics2D through Hit or send presses at
 * the reference pixels Ref computes. The probes write their callbacks to one shared list, compared
 * whole, so that order, repeats and stray calls count.
 */
#include "engine/input/Collider2D.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "engine/play/HeadlessHost.h"
#include "engine/input/Physics2D.h"
#include "engine/scene/World.h"
#include "engine/gui/Gui.h"

#include <boost/describe.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::Vector2;

// Global because the scene loader creates the probes, leaving the test no place to hand them a
// list; the fixture clears it.
std::vector<std::string> g_Calls;

class PointerProbe : public Engine::Component, public Engine::IColliderPointer {
public:
    void OnMouseDown() override { g_Calls.push_back(gameObject().GetName() + ".down"); }
    void OnMouseDrag() override { g_Calls.push_back(gameObject().GetName() + ".drag"); }
    void OnMouseUp() override { g_Calls.push_back(gameObject().GetName() + ".up"); }
    BOOST_DESCRIBE_CLASS(PointerProbe, (), (), (), ())
};

// Camera at the origin, 100 pixels a unit: world (x, y) is reference pixel (540 + 100x, 960 - 100y).
constexpr const char* SCENE = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 9.6,
     "aspect": 0.5625}]},
  {"name": "Knob", "position": [0, 0, 0], "components": [{"type": "CircleCollider2D", "radius": 0.5},
     {"type": "PointerProbe"}]},
  {"name": "Bar", "position": [3, 0, 0], "rotation": 90, "scale": [2, 1, 1],
   "components": [{"type": "BoxCollider2D", "size": [2, 0.5]}, {"type": "PointerProbe"}]},
  {"name": "Front", "position": [-3, 0, -1], "components": [{"type": "BoxCollider2D"}]},
  {"name": "Back", "position": [-3, 0, 0], "components": [{"type": "BoxCollider2D"}]},
  {"name": "Later", "position": [-3, 3, 0], "components": [{"type": "BoxCollider2D"}]},
  {"name": "Earlier", "position": [-3, 3, 0], "components": [{"type": "BoxCollider2D"}]}
]})";

class Colliders : public ::testing::Test {
protected:
    Colliders() {
        // Registration comes before the load, since the scene text names its component types by
        // these strings.
        Engine::RegisterEngineComponents();
        Engine::ComponentRegistry::Register<PointerProbe>("PointerProbe");
        g_Calls.clear();
        host.LoadSceneString(SCENE, "colliders");
        host.Step();
    }
    std::string Hit(Vector2 world) {
        Engine::Collider2D* c = Engine::Physics2D::OverlapPoint(world);
        return c ? c->gameObject().GetName() : "none";
    }
    static Vector2 Ref(Vector2 world) { return {540 + 100 * world.x, 960 - 100 * world.y}; }
    Engine::HeadlessHost host;
};

TEST_F(Colliders, ThePointQueryFollowsTheWorldTransformAndItsPickRule) {
    // The bar is 2 x 0.5 units, scaled 2 along its own x and turned a quarter: 0.5 wide, 4 tall.
    struct Case {
        Vector2 point;
        const char* hit;
    };
    // (0.4, 0.4) is about 0.57 from the knob's centre, outside its radius of 0.5. The turned bar
    // reaches 0.25 sideways and 2 up and down, so 2.8 is in and 3.3 is out. Front, at z -1, wins
    // over Back; at equal depth Earlier, listed last, wins.
    const Case cases[] = {
        {{0.4f, 0}, "Knob"},    {{0.4f, 0.4f}, "none"}, {{3, 1.9f}, "Bar"},   {{3.3f, 0}, "none"},
        {{2.8f, -1.9f}, "Bar"}, {{-3, 0}, "Front"},     {{-3, 3}, "Earlier"}, {{10, 10}, "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hit(c.point), c.hit) << "(" << c.point.x << ", " << c.point.y << ")";
    }
    // Switched off, a collider is out; switched on again, it counts as enabled last.
    host.Find("Later")->GetComponent<Engine::Collider2D>()->SetEnabled(false);
    host.Find("Later")->GetComponent<Engine::Collider2D>()->SetEnabled(true);
    EXPECT_EQ(Hit({-3, 3}), "Later");
    host.Find("Front")->SetActive(false);
    EXPECT_EQ(Hit({-3, 0}), "Back");
}

TEST_F(Colliders, PressDragAndReleaseGoToTheColliderThatWasPressed) {
    auto& play = host.Play();
    play.PointerDown(Ref({0, 0}));
    host.Step();
    play.PointerMove(Ref({3, 1}));
    host.Step();
    // The pointer rests during this step, yet it adds the second Knob.drag: a held press drags on
    // each step, moved or not.
    host.Step();
    play.PointerUp(Ref({3, 1})); // released over the bar
    host.Step();
    host.Step();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Knob.down", "Knob.drag", "Knob.drag", "Knob.up"}));

    g_Calls.clear();
    host.Tap(Ref({3, 0}));
    host.Tap(Ref({5, 5}));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Bar.down", "Bar.up"}))
        << "a tap is no drag; a miss is nothing";
}

struct GuiBox : Engine::Component {
    // The box spans pixels 440 to 640 across and 860 to 1060 down, centred on (540, 960), where
    // Ref puts the knob.
    void OnGUI() override { Engine::Gui::Box({440, 860, 200, 200}, "", Engine::Gui::Skin().box); }
};

TEST_F(Colliders, APressOnTheImmediateGuiOverAColliderIsNotTheColliders) {
    Engine::Gui::Install();
    auto& box = Engine::World::Get().CreateGameObject("Gui").AddComponent<GuiBox>();
    host.Step();
    host.Tap(Ref({0, 0})); // the knob, under the box
    EXPECT_TRUE(g_Calls.empty());
    box.SetEnabled(false);
    host.Step();
    host.Tap(Ref({0, 0}));
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"Knob.down", "Knob.up"}));
}

} // namespace
