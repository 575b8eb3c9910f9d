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
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

#include <boost/describe.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Engine::Rect;
using Engine::Vector2;

// Receives bound calls from scene data: A binds Hit, B binds Flag with true.
class ClickProbe : public Engine::Component {
public:
    std::vector<std::string> calls;
    void Hit() { calls.push_back("A"); }
    void Flag(bool on) { calls.push_back(on ? "B:on" : "B:off"); }
    BOOST_DESCRIBE_CLASS(ClickProbe, (), (Hit, Flag), (), ())
};

class UiToolkit : public ::testing::Test {
protected:
    UiToolkit() {
        Engine::RegisterEngineComponents();
        Engine::ComponentRegistry::Register<ClickProbe>("ClickProbe");
    }
    Engine::RectTransform& RectOf(std::string_view path) {
        auto* go = host.Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<Engine::RectTransform>();
    }
    // A press and a release at screen pixels (origin bottom left), a frame each.
    void Tap(Vector2 down, Vector2 up) {
        Engine::Input::SetMousePosition(down);
        Engine::Input::SetMouseButton(0, true);
        host.Step();
        Engine::Input::SetMousePosition(up);
        Engine::Input::SetMouseButton(0, false);
        host.Step();
    }
    void Tap(Vector2 at) { Tap(at, at); }
    std::vector<std::string>& Calls() { return host.Find("Probe")->GetComponent<ClickProbe>()->calls; }
    Engine::HeadlessHost host;
};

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

TEST_F(UiToolkit, AnchoredRectsAtTwoScreenSizes) {
    host.LoadSceneString(LAYOUT_SCENE);
    struct Case {
        int width, height;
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
    EXPECT_EQ(RectOf("Canvas/Video").ScreenRect(), (Rect{0, 420, 1080, 1080}));
    auto* fitter = host.Find("Canvas/Video")->GetComponent<Engine::AspectRatioFitter>();
    fitter->aspectRatio = 0.5f;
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

TEST_F(UiToolkit, ClicksGoToTheTopmostButtonUnderThePointer) {
    host.LoadSceneString(CLICK_SCENE);
    // Canvas centre (540, 960). A spans x 240..640, B 440..840; both y 860..1060.
    const Vector2 onlyA{300, 960}, overlap{540, 960}, onlyB{800, 960}, outside{100, 100};
    const Vector2 shade{190, 960}; // over neither button, under the overlay's image
    Tap(onlyA);
    Tap(overlap);
    Tap(onlyB);
    Tap(outside);
    Tap(shade);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B:on", "B:on"}))
        << "the overlap goes to B, drawn on top";

    Calls().clear();
    Tap(onlyA, onlyB);
    Tap(onlyB, outside);
    EXPECT_TRUE(Calls().empty()) << "a press that ends off its button is no click";
    Tap(Vector2{250, 960}); // on A's label: the text sits on A and passes the click to it
    EXPECT_EQ(Calls(), std::vector<std::string>{"A"});

    Calls().clear();
    auto* shadeImage = host.Find("Overlay/Shade")->GetComponent<Engine::Graphic>();
    auto* shadeRect = host.Find("Overlay/Shade")->GetComponent<Engine::RectTransform>();
    shadeRect->anchoredPosition = {-200, 0}; // now over part of A: x 290..390
    Tap(Vector2{300, 960});
    shadeImage->raycastTarget = true;
    Tap(Vector2{300, 960});
    EXPECT_EQ(Calls(), std::vector<std::string>{"A"}) << "a raycast target on a canvas above takes the press";

    Calls().clear();
    auto* groupB = host.Find("Canvas/B")->GetComponent<Engine::CanvasGroup>();
    groupB->blocksRaycasts = false;
    Tap(overlap);
    groupB->blocksRaycasts = true;
    groupB->interactable = false;
    Tap(overlap);
    Tap(onlyB);
    EXPECT_EQ(Calls(), std::vector<std::string>{"A"})
        << "B lets the pointer through to A, then takes it without clicking";
}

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
    EXPECT_NE(Engine::UISystem::Current().PressedButton(), nullptr);
    dispatcher->SetEnabled(false);
    dispatcher->SetEnabled(true);
    Engine::Input::SetMouseButton(0, false);
    host.Step();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(UiToolkit, ListenersFromSceneDataAndCodeRunInOrderAndGoTogether) {
    host.LoadSceneString(CLICK_SCENE);
    auto* button = host.Find("Canvas/A")->GetComponent<Engine::Button>();
    button->onClick.AddListener([&] { Calls().push_back("code"); });
    button->Press();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "code"}));
    button->onClick.RemoveAllListeners();
    button->Press();
    EXPECT_EQ(Calls().size(), 2u) << "scene-bound listeners are removed too";
}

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
            ADD_FAILURE() << "loaded";
        } catch (const Engine::SceneLoadError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("onClick[0]"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

} // namespace
