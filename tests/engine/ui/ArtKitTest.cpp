// The art kit drawn offscreen at the reference size and probed: sliced panels keep round corners and
// leave no seam, a held button shows its pressed face, the knob's shadow falls below it, text too
// big for its box shrinks into it; the camera and the scaler keep the reference area on any screen;
// a pulse gives its object's scale back.
#include "common/TestLog.h"
#include "engine/core/Application.h"
#include "engine/render/ArtKit.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/EngineComponents.h"
#include "engine/play/HeadlessHost.h"
#include "engine/sdl/SdlGraphics.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace {

struct Pixel {
    int r, g, b;
};

class ArtKit : public ::testing::Test {
protected:
    ArtKit() {
        Engine::RegisterEngineComponents();
        Engine::InstallSdlGraphics();
        std::string error;
        renderer = Engine::SdlRenderer::Offscreen(1080, 1920, error);
        EXPECT_TRUE(renderer) << error;
        host.SetBackend(nullptr, renderer.get());
    }
    ~ArtKit() override { host.SetBackend(nullptr, nullptr); }
    // A frame, then its pixels read once.
    void Step() {
        host.Step();
        EXPECT_TRUE(renderer->ReadPixels(frame));
    }
    Pixel At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4;
        return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
    }
    static bool Near(Pixel p, Pixel q, int tolerance = 10) {
        return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
    }

    Engine::HeadlessHost host;
    std::unique_ptr<Engine::SdlRenderer> renderer;
    Engine::PixelImage frame;
    const Pixel background{18, 18, 26};
    const Pixel red{255, 0, 0};
};

// Canvas units are screen pixels here: no scaler. Centres are relative to the screen's middle.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 9.6,
     "aspect": 0.5625}]},
  {"name": "Knob", "position": [3, 6], "scale": [2, 2], "components": [{"type": "SpriteRenderer",
     "sprite": "kit:knob", "color": [1, 0, 0, 1]}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [
    {"name": "Panel", "components": [{"type": "RectTransform", "anchoredPosition": [0, 600],
      "sizeDelta": [400, 100]}, {"type": "Image", "sprite": "kit:panel", "cornerRadius": 50, "color": [1, 0, 0, 1]}]},
    {"name": "Button", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [400, 200]},
      {"type": "Image", "sprite": "kit:button", "pressedSprite": "kit:button-pressed", "cornerRadius": 40,
       "color": [1, 0, 0, 1]}, {"type": "Button", "pressedColor": [1, 1, 1, 1]}]},
    {"name": "Long", "components": [{"type": "RectTransform", "anchoredPosition": [0, -600], "sizeDelta": [300, 120]},
      {"type": "Text", "text": "A LABEL FAR TOO LONG", "style": "Title", "color": [1, 1, 1, 1]}]},
    {"name": "Short", "components": [{"type": "RectTransform", "anchoredPosition": [0, -800], "sizeDelta": [600, 200]},
      {"type": "Text", "text": "OK", "style": "Title", "color": [1, 1, 1, 1]}]}]}
]})";

TEST_F(ArtKit, SlicedPanelsKeepRoundCornersAndNoSeamAndAHeldButtonShowsItsPressedFace) {
    host.LoadSceneString(SCENE, "kit");
    Step();
    // The panel: 340..740 across, 310..410 down. Its corners are cut round, its edges are not.
    EXPECT_TRUE(Near(At(342, 312), background)) << "the corner is round";
    EXPECT_TRUE(Near(At(540, 312), red)) << "the top edge";
    EXPECT_TRUE(Near(At(342, 360), red)) << "the left edge";
    for (int x = 345; x < 736; ++x) {
        ASSERT_TRUE(Near(At(x, 360), red)) << "a seam at x " << x;
    }
    for (int y = 315; y < 406; ++y) {
        ASSERT_TRUE(Near(At(540, y), red)) << "a seam at y " << y;
    }
    // The button (340..740, 860..1060): its face starts at the top; held, it sinks onto its lip.
    EXPECT_TRUE(Near(At(540, 866), red));
    const Pixel lip = At(540, 1055);
    EXPECT_LT(lip.r, 200) << "the lip under the face is darker";
    host.PointerDown({540, 960});
    Step();
    EXPECT_TRUE(Near(At(540, 866), background)) << "the pressed face has left the top";
    EXPECT_TRUE(Near(At(540, 1055), red)) << "and covers its lip";
    host.PointerUp({540, 960});
    Step();
    EXPECT_TRUE(Near(At(540, 866), red));

    // The knob: a disc of 2 units at (3, 6), that is centred on (840, 360); its shadow falls below.
    const Pixel top = At(840, 300), shadow = At(840, 445);
    EXPECT_TRUE(Near(top, red, 30)) << top.r;
    EXPECT_LT(shadow.r, background.r + 30) << "below the knob is its shadow, not its face";
    EXPECT_LE(shadow.g, background.g) << "darker than the background";
}

TEST_F(ArtKit, TextTooBigForItsBoxIsDrawnSmallerInsideItAndTextThatFitsKeepsItsSize) {
    host.LoadSceneString(SCENE, "kit");
    Step();
    // "Long": 390..690 across, 1500..1620 down. White pixels only inside it, and some there.
    int inside = 0, outside = 0;
    for (int y = 1440; y < 1680; y += 2) {
        for (int x = 300; x < 780; x += 2) {
            const Pixel p = At(x, y);
            if (p.r > 128) {
                (x >= 390 && x < 690 && y >= 1500 && y < 1620 ? inside : outside) += 1;
            }
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    auto* label = host.Find("Canvas/Long")->GetComponent<Engine::Text>();
    EXPECT_LT(label->FittedPixels(300, 120, 1), Engine::Text::StyleSize(Engine::Text::Style::Title));
    auto* fits = host.Find("Canvas/Short")->GetComponent<Engine::Text>();
    EXPECT_EQ(fits->FittedPixels(600, 200, 1), 120);
}

TEST_F(ArtKit, AShapeTheKitLacksIsToldOnceAndDrawnPlain) {
    TestSupport::LogCapture log;
    host.LoadSceneString(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
      {"type": "Canvas"}], "children": [{"name": "X", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
      {"type": "Image", "sprite": "kit:nothing", "color": [1, 0, 0, 1]}]}]}]})",
                         "kit");
    host.Step(2);
    Step();
    EXPECT_EQ(log.Count("Texture kit:nothing: the art kit has no such shape"), 1);
    EXPECT_TRUE(Near(At(540, 960), red)) << "the layout stays visible";
    for (std::string_view name : Engine::ArtKit::Names()) {
        Engine::PixelImage image;
        Engine::SliceBorder slice;
        EXPECT_TRUE(Engine::ArtKit::Draw(name, 64, image, slice)) << name;
        EXPECT_EQ(static_cast<bool>(slice), Engine::ArtKit::IsSliced(name)) << name;
    }
}

// Screens of three shapes: the 10.8 x 19.2 area stays whole, pinned to the top; the canvas keeps
// the whole 1080 x 1920 reference and grows along the longer side.
TEST(ScreenKeeping, TheCameraAndTheScalerKeepTheReferenceAreaOnEveryScreen) {
    Engine::RegisterEngineComponents();
    struct Case {
        int w, h;
        float factor;         // the scaler's
        Engine::Vector2 area; // where the area's top left lands, screen pixels from the bottom left
        float pixelsPerUnit;
    };
    const Case cases[] = {{1080, 1920, 1, {0, 1920}, 100},
                          {1080, 2340, 1, {0, 2340}, 100},
                          {1536, 2048, 2048.0f / 1920, {192, 2048}, 2048.0f / 19.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Engine::HeadlessHost host;
        Engine::ScreenInfo screen;
        screen.width = c.w;
        screen.height = c.h;
        Engine::Application::SetScreen(screen);
        host.LoadSceneString(R"({"objects": [{"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera",
          "fitArea": [10.8, 19.2], "fitAlign": 1}]}, {"name": "Canvas", "components": [{"type": "CanvasScaler",
          "screenMatchMode": "Expand"}]}]})");
        host.Step();
        auto* camera = host.Find("Cam")->GetComponent<Engine::Camera>();
        const Engine::Vector3 corner = camera->WorldToScreenPoint({-5.4f, 9.6f, 0});
        EXPECT_NEAR(corner.x, c.area.x, 0.5f);
        EXPECT_NEAR(corner.y, c.area.y, 0.5f);
        EXPECT_NEAR(camera->PixelsPerUnit(), c.pixelsPerUnit, 0.01f);
        const Engine::Vector3 back = camera->ScreenToWorldPoint(corner);
        EXPECT_NEAR(back.x, -5.4f, 1e-3f);
        EXPECT_NEAR(back.y, 9.6f, 1e-3f);
        // Those who read the camera's size see the view it shows.
        EXPECT_NEAR(2 * camera->orthographicSize * camera->aspect * camera->PixelsPerUnit(), c.w, 0.5f);
        auto* scaler = host.Find("Canvas")->GetComponent<Engine::CanvasScaler>();
        EXPECT_FLOAT_EQ(scaler->ComputeScaleFactor(static_cast<float>(c.w), static_cast<float>(c.h)), c.factor);
    }
}

TEST(Pulse, BreathesWhileOnAndGivesTheScaleBackWhenSwitchedOff) {
    Engine::RegisterEngineComponents();
    Engine::HeadlessHost host;
    host.LoadSceneString(R"({"objects": [{"name": "Hint", "scale": [2, 2],
      "components": [{"type": "Pulse", "amount": 0.25, "period": 1}]}]})");
    auto* hint = host.Find("Hint");
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        host.Step();
        largest = std::max(largest, hint->transform().localScale().x);
    }
    EXPECT_NEAR(largest, 2.5f, 0.02f);
    EXPECT_LT(hint->transform().localScale().x, 2.1f) << "back down after a whole period";
    host.AdvanceTime(0.25);
    hint->SetActive(false);
    EXPECT_EQ(hint->transform().localScale(), Engine::Vector3(2, 2, 0));
    host.Step(30);
    EXPECT_EQ(hint->transform().localScale(), Engine::Vector3(2, 2, 0)) << "and keeps it";
}

} // namespace
