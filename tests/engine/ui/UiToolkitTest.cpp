/*
 * Drives the UI toolkit through a headless host: each test loads a scene from a JSON string, steps
 * frames where needed, and reads back screen rectangles, logged clicks or drawn quads. A click
 * goes from simulated mouse state through the event system to a button's onClick, whose scene
 * bindings call a probe component that logs them. The tree tests attach a null renderer and tint
 * each image differently, so the draw list tells which element was drawn, where and in what order.
 * Input, screen and tree changes are followed by a host step before their effect is checked,
 * except where a test wants an immediate result.
 */
#include "engine/core/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/EngineComponents.h"
#include "engine/play/HeadlessHost.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneFields.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/null/NullRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/scene/GameObject.h"

#include <boost/describe.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Engine::Rect;
using Engine::Vector2;

// Receives bound calls from scene data: A binds Hit, B binds Flag with true.
class ClickProbe : public Engine::Component {
public:
    // Filled in call order, so comparing the whole vector checks who was called, how often and in
    // what sequence.
    std::vector<std::string> calls;
    void Hit() { calls.push_back("A"); }
    // The argument goes into the log line, so a binding that lost its "arg": true would show as
    // "B:off" and not pass for a plain call.
    void Flag(bool on) { calls.push_back(on ? "B:on" : "B:off"); }
    // Reflection sees just the members listed here, and scene bindings name them as
    // "ClickProbe.Hit" or "ClickProbe.Flag". A new method that a scene is to bind must be added to
    // this list.
    BOOST_DESCRIBE_CLASS(ClickProbe, (), (Hit, Flag), (), ())
};

// GoogleTest builds a new fixture for each test, so the host and the scene loaded into it are not
// carried over from one test to the next.
class UiToolkit : public ::testing::Test {
protected:
    // Scene JSON names its components by string, so the types have to be registered before a test
    // body loads a scene.
    UiToolkit() {
        Engine::RegisterEngineComponents();
        Engine::ComponentRegistry::Register<ClickProbe>("ClickProbe");
    }
    // Gives a mutable reference, so tests use it both to read the computed rectangle and to change
    // the layout inputs in place. A path that finds nothing is reported by name.
    Engine::RectTransform& RectOf(std::string_view path) {
        auto* go = host.Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<Engine::RectTransform>();
    }
    // A press and a release at screen pixels (origin bottom left), a frame each.
    void Tap(Vector2 down, Vector2 up) {
        Engine::Input::SetMousePosition(down);
        Engine::Input::SetMouseButton(0, true);
        // The press needs a frame of its own. Without it the button would be down and up again
        // before any frame ran, and the event system would have no press to pair with the release.
        host.Step();
        // The pointer moves before the button is released, so the frame that handles the release
        // already sees it at the second position.
        Engine::Input::SetMousePosition(up);
        Engine::Input::SetMouseButton(0, false);
        host.Step();
    }
    void Tap(Vector2 at) { Tap(at, at); }
    // Looks the probe up on each call, so it needs a loaded scene with an object named Probe. The
    // reference lets tests clear the log between groups of taps.
    std::vector<std::string>& Calls() { return host.Find("Probe")->GetComponent<ClickProbe>()->calls; }
    Engine::HeadlessHost host;
};

// Each child covers one anchoring case: Full stretches both ways with a 20 unit margin, TopRight
// hangs from a corner, Bar stretches in width only, and Corner sits in a parent scaled by 2. With
// matchWidthOrHeight at 0 the canvas scale is the screen width divided by 1080, whatever the
// height.
constexpr const char* LAYOUT_SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0}],
   "children": [
     {"name": "Full", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [-40, -40]}]},
     {"name": "TopRight", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
        "pivot": [1, 1], "anchoredPosition": [-20, -20], "sizeDelta": [200, 100]}]},
     {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
        "pivot": [0.5, 0], "anchoredPosition": [0, 10], "sizeDelta": [0, 150]}]},
     {"name": "Panel", "scale": [2, 2, 1], "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}],
      "children": [{"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
        "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [10, 10]}]}]}
   ]}]})";

// Loads the scene once and changes the screen under it, so the second case also proves that a live
// layout follows a new size. In that case the scale is 540 / 1080 = 0.5 and the canvas measures
// 1080x2560 units. TopRight then starts at x (1080 - 20 - 200) * 0.5 = 430 and y (2560 - 20 - 100)
// * 0.5 = 1220.
TEST_F(UiToolkit, AnchoredRectsAtTwoScreenSizes) {
    host.LoadSceneString(LAYOUT_SCENE);
    struct Case {
        int width, height;
        // Position first, then size, with the origin at the bottom left.
        Rect full, topRight, bar, corner; // screen pixels
    };
    const Case cases[] = {
        // The reference screen: one canvas unit a pixel.
        {1080, 1920, {20, 20, 1040, 1880}, {860, 1800, 200, 100}, {0, 10, 1080, 150}, {440, 860, 20, 20}},
        // Half as wide and taller: matching the width halves every unit, the canvas is 2560 units tall.
        {540, 1280, {10, 10, 520, 1260}, {430, 1220, 100, 50}, {0, 5, 540, 75}, {220, 590, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Engine::ScreenInfo screen;
        screen.width = c.width;
        screen.height = c.height;
        Engine::Application::SetScreen(screen);
        // The rectangles are read after a frame has run with the new screen size.
        host.Step();
        EXPECT_EQ(RectOf("Canvas/Full").ScreenRect(), c.full);
        EXPECT_EQ(RectOf("Canvas/TopRight").ScreenRect(), c.topRight);
        EXPECT_EQ(RectOf("Canvas/Bar").ScreenRect(), c.bar);
        // A child of a scaled panel scales with it, about the panel's pivot.
        EXPECT_EQ(RectOf("Canvas/Panel/Corner").ScreenRect(), c.corner);
    }
}

TEST_F(UiToolkit, AspectRatioFitterFitsInsideItsParent) {
    host.LoadSceneString(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}], "children": [{"name": "Video", "components": [{"type": "RectTransform"},
        {"type": "AspectRatioFitter", "aspectMode": "FitInParent", "aspectRatio": 1.0}]}]}]})");
    host.Step();
    // A square in a 1080x1920 parent is limited by the width: 1080 by 1080, centred with (1920 -
    // 1080) / 2 = 420 pixels below it.
    EXPECT_EQ(RectOf("Canvas/Video").ScreenRect(), (Rect{0, 420, 1080, 1080}));
    auto* fitter = host.Find("Canvas/Video")->GetComponent<Engine::AspectRatioFitter>();
    fitter->aspectRatio = 0.5f;
    // No step follows, so UpdateRect itself has to apply the new ratio. At 0.5 the height is the
    // limit: 1920 * 0.5 = 960 wide, leaving (1080 - 960) / 2 = 60 on each side.
    fitter->UpdateRect();
    EXPECT_EQ(RectOf("Canvas/Video").ScreenRect(), (Rect{60, 0, 960, 1920})) << "at once, before any frame";
}

// Two overlapping buttons under one canvas (B drawn later, so on top), a third canvas drawn
// over both on part of A, and an event system. Screen pixels equal canvas units.
constexpr const char* CLICK_SCENE = R"({"objects": [
  {"name": "Probe", "components": [{"type": "ClickProbe"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [
     {"name": "A", "components": [{"type": "RectTransform", "anchoredPosition": [-100, 0], "sizeDelta": [400, 200]},
        {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Probe", "method": "ClickProbe.Hit"}]}],
      "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "A"}]}]},
     {"name": "B", "components": [{"type": "RectTransform", "anchoredPosition": [100, 0], "sizeDelta": [400, 200]},
        {"type": "CanvasGroup"}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Probe", "method": "ClickProbe.Flag", "arg": true}]}]}
   ]},
  {"name": "Overlay", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 5}],
   "children": [{"name": "Shade", "components": [{"type": "RectTransform", "anchoredPosition": [-350, 0],
      "sizeDelta": [100, 100]}, {"type": "Image", "raycastTarget": false}]}]}
]})";

// Each group of taps changes one condition and compares the complete log, so an extra click fails
// the test just as a missing one does. The groups build on each other: the shade moved and made a
// raycast target in the third stays that way in the fourth.
TEST_F(UiToolkit, ClicksGoToTheTopmostButtonUnderThePointer) {
    host.LoadSceneString(CLICK_SCENE);
    // Canvas centre (540, 960). A spans x 240..640, B 440..840; both y 860..1060.
    const Vector2 onlyA{300, 960}, overlap{540, 960}, onlyB{800, 960}, outside{100, 100};
    // Shade is centred at 540 - 350 = 190 and 100 wide, so it spans x 140..240 and ends where A
    // begins.
    const Vector2 shade{190, 960}; // over neither button, under the overlay's image
    Tap(onlyA);
    Tap(overlap);
    Tap(onlyB);
    Tap(outside);
    Tap(shade);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B:on", "B:on"}))
        << "the overlap goes to B, drawn on top";

    Calls().clear();
    // Pressed on A and released on B: neither button may fire, since a click needs both halves on
    // the same one.
    Tap(onlyA, onlyB);
    Tap(onlyB, outside);
    EXPECT_TRUE(Calls().empty()) << "a press that ends off its button is no click";
    Tap(Vector2{250, 960}); // on A's label: the text sits on A and passes the click to it
    EXPECT_EQ(Calls(), std::vector<std::string>{"A"});

    Calls().clear();
    auto* shadeImage = host.Find("Overlay/Shade")->GetComponent<Engine::Graphic>();
    auto* shadeRect = host.Find("Overlay/Shade")->GetComponent<Engine::RectTransform>();
    shadeRect->anchoredPosition = {-200, 0}; // now over part of A: x 290..390
    // The shade is drawn above A here but is not yet a raycast target, so this tap reaches A and
    // gives the single "A" expected below. The same tap after the switch must add nothing.
    Tap(Vector2{300, 960});
    shadeImage->raycastTarget = true;
    Tap(Vector2{300, 960});
    EXPECT_EQ(Calls(), std::vector<std::string>{"A"}) << "a raycast target on a canvas above takes the press";

    Calls().clear();
    auto* groupB = host.Find("Canvas/B")->GetComponent<Engine::CanvasGroup>();
    // The two flags differ in what lies behind B. With blocksRaycasts off, B is passed over and A
    // gets the click; with interactable off, B still stops the pointer but does not fire, so the
    // last two taps log nothing.
    groupB->blocksRaycasts = false;
    Tap(overlap);
    groupB->blocksRaycasts = true;
    groupB->interactable = false;
    Tap(overlap);
    Tap(onlyB);
    EXPECT_EQ(Calls(), std::vector<std::string>{"A"})
        << "B lets the pointer through to A, then takes it without clicking";
}

// Covers a dispatcher that is off for a whole tap and one that is switched off and on again while
// the mouse button is held.
TEST_F(UiToolkit, ASwitchedOffDispatcherClicksNothing) {
    host.LoadSceneString(CLICK_SCENE);
    auto* dispatcher = host.Find("EventSystem")->GetComponent<Engine::EventSystem>();
    dispatcher->SetEnabled(false);
    Tap(Vector2{300, 960});
    EXPECT_TRUE(Calls().empty());
    // Switched off in the middle of a press: the press is dropped.
    dispatcher->SetEnabled(true);
    Engine::Input::SetMousePosition({300, 960});
    Engine::Input::SetMouseButton(0, true);
    host.Step();
    // Proves that the press was really taken; otherwise the empty log at the end could come from a
    // press that missed the button.
    EXPECT_NE(Engine::UISystem::Current().PressedButton(), nullptr);
    // No frame runs between these two calls, so a check made once a frame would not notice the
    // switch. The press has to be forgotten all the same.
    dispatcher->SetEnabled(false);
    dispatcher->SetEnabled(true);
    Engine::Input::SetMouseButton(0, false);
    host.Step();
    EXPECT_TRUE(Calls().empty());
}

// Calls Press directly, so neither the pointer nor the event system takes part and only the
// listener list is tested.
TEST_F(UiToolkit, ListenersFromSceneDataAndCodeRunInOrderAndGoTogether) {
    host.LoadSceneString(CLICK_SCENE);
    auto* button = host.Find("Canvas/A")->GetComponent<Engine::Button>();
    button->onClick.AddListener([&] { Calls().push_back("code"); });
    button->Press();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "code"}));
    button->onClick.RemoveAllListeners();
    button->Press();
    // The log is not cleared after the first press, so a size still at 2 means that the second
    // press ran nothing.
    EXPECT_EQ(Calls().size(), 2u) << "scene-bound listeners are removed too";
}

// A panel P holding A and B, C switched off, and D without an image: each image's red channel
// names it (P 0.1, A 0.2, B 0.3, C 0.4, D 0.5), so a frame's quads read as the order drawn.
constexpr const char* TREE_SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [
     {"name": "P", "components": [{"type": "RectTransform", "sizeDelta": [600, 600]},
        {"type": "Image", "color": [0.1, 0, 0, 1]}],
      "children": [
        {"name": "A", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
           "pivot": [0, 0], "sizeDelta": [100, 100]}, {"type": "Image", "color": [0.2, 0, 0, 1]}]},
        {"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [50, 50]},
           {"type": "Image", "color": [0.3, 0, 0, 1]}]}]},
     {"name": "C", "active": false, "components": [{"type": "RectTransform"},
        {"type": "Image", "color": [0.4, 0, 0, 1]}]},
     {"name": "D", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}]}
   ]}]})";

// Starts each test from TREE_SCENE with one frame already drawn, so the first checks read real
// quads and later steps exercise whatever the canvas kept from that frame.
class UiTree : public UiToolkit {
protected:
    UiTree() {
        // The renderer is attached before the first step, so that the frame stepped here already
        // runs with it.
        host.SetBackend(nullptr, &renderer);
        host.LoadSceneString(TREE_SCENE);
        host.Step();
    }
    // The host belongs to the base class and outlives the renderer, a member of this class, so the
    // pointer must be withdrawn before the renderer is destroyed.
    ~UiTree() override { host.SetBackend(nullptr, nullptr); }
    // The element a quad belongs to, by its red channel's tenths.
    static char NameOf(const Engine::Quad& q) { return "?PABCD"[std::clamp<long>(std::lround(q.tint.r * 10), 0, 5)]; }
    // The elements drawn by the last frame, in order.
    std::string Drawn() {
        std::string order;
        const Engine::DrawList& list = Engine::World::Get().Draws();
        for (const auto& command : list.Commands()) {
            // Goes through the commands and not the stored quads, because the command order is the
            // drawing order and each command points at its quad by index.
            order += NameOf(list.QuadAt(command.index));
        }
        return order;
    }
    const Engine::Quad& Find(char name) {
        // Gives the function something valid to return when nothing matches. ADD_FAILURE marks the
        // test as failed but lets it run on.
        static const Engine::Quad none;
        const Engine::DrawList& list = Engine::World::Get().Draws();
        for (const auto& command : list.Commands()) {
            if (NameOf(list.QuadAt(command.index)) == name) {
                return list.QuadAt(command.index);
            }
        }
        ADD_FAILURE() << name << " was not drawn";
        return none;
    }
    Engine::RectF QuadOf(char name) { return Find(name).dest; }
    Engine::Color TintOf(char name) { return Find(name).tint; }
    Engine::NullRenderer renderer;
};

// The canvas keeps its walk of the tree and its elements' rectangles between frames: every
// change below must still show in the next frame's quads.
TEST_F(UiTree, TheNextFrameShowsEveryChangeOfTheTree) {
    EXPECT_EQ(Drawn(), "PAB");
    auto* c = host.Find("Canvas/C");
    auto* a = host.Find("Canvas/P/A");
    auto* b = host.Find("Canvas/P/B");
    c->SetActive(true);
    host.Step();
    EXPECT_EQ(Drawn(), "PABC") << "switched on";
    // B becomes the last child of the canvas, behind C and the still invisible D, hence "PACB".
    b->SetParent(host.Find("Canvas"));
    host.Step();
    EXPECT_EQ(Drawn(), "PACB") << "moved to the end of the canvas";
    b->SetParent(a);
    host.Step();
    EXPECT_EQ(Drawn(), "PABC") << "moved under A";
    a->GetComponent<Engine::Image>()->SetEnabled(false);
    host.Step();
    EXPECT_EQ(Drawn(), "PBC") << "A's image switched off, its child still drawn";
    // D has stood after C since the load, so its new image must be drawn there.
    host.Find("Canvas/D")->AddComponent<Engine::Image>().color = {0.5f, 0, 0, 1};
    host.Step();
    EXPECT_EQ(Drawn(), "PBCD") << "an image added";
    Engine::World::Get().Destroy(c);
    host.Step();
    // Two frames run before the check, so the test does not pin down in which of them the object
    // leaves the drawing.
    host.Step();
    EXPECT_EQ(Drawn(), "PBD") << "destroyed";
    a->SetActive(false);
    host.Step();
    // B goes too, because it was moved under A above.
    EXPECT_EQ(Drawn(), "PD") << "a parent switched off takes its children";
}

// The changes add up, so each expected rectangle includes all the earlier ones. Each block changes
// a single input and steps one frame, which shows which input a stale rectangle failed to follow.
TEST_F(UiTree, AnElementMovesWithEveryInputOfItsOwnAndOfItsParents) {
    // On the 1080x1920 reference, P's 600x600 square is centred: x 240..840, y 660..1260 (draw
    // space runs down from the top), A sits in its bottom-left corner, B in its centre.
    EXPECT_EQ(QuadOf('A'), (Engine::RectF{240, 1160, 100, 100}));
    EXPECT_EQ(QuadOf('B'), (Engine::RectF{515, 935, 50, 50}));
    RectOf("Canvas/P").anchoredPosition = {100, 0};
    host.Step();
    EXPECT_EQ(QuadOf('A'), (Engine::RectF{340, 1160, 100, 100})) << "the parent moved";
    // P is now centred at x 640, so a width of 800 puts its left edge at 640 - 400 = 240 and A
    // returns to its first place.
    RectOf("Canvas/P").sizeDelta = {800, 600};
    host.Step();
    EXPECT_EQ(QuadOf('A'), (Engine::RectF{240, 1160, 100, 100})) << "the parent grew";
    // Anchored positions count upwards while draw space counts downwards, so +20 takes y from 1160
    // to 1140.
    RectOf("Canvas/P/A").anchoredPosition = {10, 20};
    host.Step();
    EXPECT_EQ(QuadOf('A'), (Engine::RectF{250, 1140, 100, 100})) << "its own position";
    host.Find("Canvas/P")->transform().localScale = {0.5f, 0.5f, 1};
    host.Step();
    // P shrinks to 400x300 around (640, 960), so its lower left corner is at (440, 1110). A's
    // offset halves to (5, 10) and its size to 50, which gives x 445 and y 1110 - 10 - 50 = 1050.
    EXPECT_EQ(QuadOf('A'), (Engine::RectF{445, 1050, 50, 50})) << "the parent scaled about its pivot";
    EXPECT_EQ(QuadOf('B'), (Engine::RectF{627.5f, 947.5f, 25, 25}));
    auto& group = host.Find("Canvas/P")->AddComponent<Engine::CanvasGroup>();
    // One frame runs with the group's initial alpha, so the 0.5 set next tests a changed value and
    // not the adding of a component.
    host.Step();
    group.alpha = 0.5f;
    host.Step();
    EXPECT_EQ(TintOf('A').a, 0.5f) << "a group's alpha, changed in place, reaches the children";
    Engine::ScreenInfo screen;
    screen.width = 540;
    screen.height = 960;
    Engine::Application::SetScreen(screen);
    host.Step();
    // This canvas has no scaler, so P keeps its 400x300 pixels and only the centre moves: x 270 +
    // 100 - 200 = 170, y 480 - 150 = 330.
    EXPECT_EQ(QuadOf('P'), (Engine::RectF{170, 330, 400, 300})) << "a new screen";
}

// Each binding has one fault and is otherwise valid, so the message can be tied to that fault. The
// last case fails because Flag needs an "arg" and the binding gives none.
TEST_F(UiToolkit, BadBindingsFailTheLoadNamingTheField) {
    struct Case {
        const char* binding;
        const char* message;
    };
    const Case cases[] = {
        {R"({"target": "Probe", "method": "ClickProbe.Missing"})", "publishes no method 'Missing'"},
        {R"({"target": "Probe", "method": "NoSuchClass.Hit"})", "unknown class 'NoSuchClass'"},
        {R"({"target": "Nowhere", "method": "ClickProbe.Hit"})", "missing object 'Nowhere'"},
        {R"({"target": "Btn", "method": "ClickProbe.Hit"})", "has no ClickProbe"},
        {R"({"target": "Probe", "method": "ClickProbe.Flag"})", "takes a bool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        const std::string scene =
            std::string(R"({"objects": [{"name": "Probe", "components": [{"type": "ClickProbe"}]},
            {"name": "Btn", "components": [{"type": "RectTransform"}, {"type": "Button", "onClick": [)") +
            c.binding + "]}]}]}";
        try {
            host.LoadSceneString(scene, "bad");
            // Reached only when the load did not throw, which is itself the failure.
            ADD_FAILURE() << "loaded";
        } catch (const Engine::SceneLoadError& e) {
            const std::string what = e.what();
            // The message must point at the entry in the list as well as name the cause, so that a
            // scene author can find it.
            EXPECT_NE(what.find("onClick[0]"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

} // namespace
