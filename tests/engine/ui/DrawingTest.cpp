// Frames drawn offscreen by the SDL software renderer, probed at chosen points: sprites through
// the camera, UI rectangles under a canvas group, PNG textures, and the text cache.
#include "common/TempDir.h"
#include "engine/store/BuildSettings.h"
#include "engine/render/Camera.h"
#include "engine/scene/EngineComponents.h"
#include "engine/render/Graphics.h"
#include "engine/play/HeadlessHost.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/sdl/SdlGraphics.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <map>

namespace {

struct Pixel {
    int r, g, b;
};

class Drawing : public ::testing::Test {
protected:
    Drawing() {
        Engine::RegisterEngineComponents();
        Engine::InstallSdlGraphics();
        std::string error;
        // A tenth of the reference: a reference point (x, y) is pixel (x / 10, y / 10).
        renderer = Engine::SdlRenderer::Offscreen(108, 192, error);
        EXPECT_TRUE(renderer) << error;
        host.SetBackend(nullptr, renderer.get());
        // A 2x1 PNG: yellow on the left, cyan on the right.
        std::filesystem::create_directories(assets / "resources");
        SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
        auto* px = static_cast<uint8_t*>(png->pixels);
        const uint8_t pixels[8] = {255, 255, 0, 255, 0, 255, 255, 255};
        std::copy(pixels, pixels + 8, px);
        IMG_SavePNG(png, (assets / "resources/two.png").c_str());
        SDL_FreeSurface(png);
        Engine::Assets::SetRoot(assets.Path());
    }
    ~Drawing() override { host.SetBackend(nullptr, nullptr); }
    Pixel At(int refX, int refY) {
        Engine::PixelImage frame;
        EXPECT_TRUE(renderer->ReadPixels(frame));
        const size_t i = (static_cast<size_t>(refY / 10) * static_cast<size_t>(frame.width) + refX / 10) * 4;
        return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
    }
    static bool Near(Pixel p, Pixel q) {
        return std::abs(p.r - q.r) <= 8 && std::abs(p.g - q.g) <= 8 && std::abs(p.b - q.b) <= 8;
    }

    TestSupport::TempDir assets;
    Engine::HeadlessHost host;
    std::unique_ptr<Engine::SdlRenderer> renderer;
};

constexpr const char* SCENE = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 9.6,
     "aspect": 0.5625}]},
  {"name": "Red", "position": [2, 3, 0], "scale": [2, 2, 1], "components": [{"type": "SpriteRenderer",
     "color": [1, 0, 0, 1]}]},
  {"name": "Pic", "position": [-3, -5, 0], "scale": [2, 2, 1], "components": [{"type": "SpriteRenderer",
     "sprite": "resources/two.png", "pixelsPerUnit": 1, "sortingOrder": 1}]},
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [{"name": "Half", "components": [{"type": "RectTransform", "anchoredPosition": [-300, 0],
     "sizeDelta": [200, 200]}, {"type": "CanvasGroup", "alpha": 0.5}, {"type": "Image", "color": [0, 0, 1, 1]}]},
    {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "LEVEL 1"}]}]}
]})";

TEST_F(Drawing, SpritesGoThroughTheCameraAndTheUiDrawsOverThem) {
    host.LoadSceneString(SCENE, "drawing");
    host.Step();
    const Pixel background{18, 18, 26};
    // 100 pixels a unit: the red square of 2 units centred at (2, 3) covers x 640..840, y 560..760.
    EXPECT_TRUE(Near(At(740, 660), {255, 0, 0}));
    EXPECT_TRUE(Near(At(620, 660), background));
    // The picture: 4x2 units centred at (-3, -5), yellow half then cyan half.
    EXPECT_TRUE(Near(At(150, 1460), {255, 255, 0}));
    EXPECT_TRUE(Near(At(350, 1460), {0, 255, 255}));
    auto* pic = host.Find("Pic")->GetComponent<Engine::SpriteRenderer>();
    EXPECT_EQ(pic->bounds().size(), Engine::Vector3(4, 2, 0));
    // Blue at half opacity over the background.
    EXPECT_TRUE(Near(At(240, 960), {9, 9, 140}));
}

// A red square over the canvases at order 0: over the shade of the canvas of order 0, under the
// blue panel of the canvas of order 10 that covers its right half. A green one in the world stays
// under the shade.
TEST_F(Drawing, ADrawableOverTheCanvasesTakesItsPlaceAmongThemBySortingOrder) {
    host.LoadSceneString(R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "orthographicSize": 9.6,
     "aspect": 0.5625}]},
  {"name": "Over", "scale": [4, 4, 1], "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1],
     "overCanvases": true}]},
  {"name": "Under", "position": [0, 6, 0], "scale": [4, 4, 1], "components": [{"type": "SpriteRenderer",
     "color": [0, 1, 0, 1]}]},
  {"name": "Popup", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortingOrder": 10}],
   "children": [{"name": "Panel", "components": [{"type": "RectTransform", "anchoredPosition": [150, 0],
     "sizeDelta": [300, 300]}, {"type": "Image", "color": [0, 0, 1, 1]}]}]},
  {"name": "Screen", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [{"name": "Shade", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
     "anchorMax": [1, 1]}, {"type": "Image", "color": [0, 0, 0, 0.5]}]}]}
]})", "over");
    host.Step();
    EXPECT_TRUE(Near(At(400, 960), {255, 0, 0})) << "over the shade";
    EXPECT_TRUE(Near(At(640, 960), {0, 0, 255})) << "under the higher canvas";
    EXPECT_TRUE(Near(At(540, 360), {0, 128, 0})) << "a plain world sprite stays under the shade";
}

// A headless run draws a frame only when its pixels are read: once, and with what that frame
// drew even if a texture of it was let go after it was presented.
TEST_F(Drawing, AnOffscreenFrameIsRasterisedOnlyWhenReadAndAsItWasDrawn) {
    host.LoadSceneString(SCENE, "drawing");
    host.Step(30);
    EXPECT_EQ(renderer->FramesRasterised(), 0);
    EXPECT_TRUE(Near(At(740, 660), {255, 0, 0}));
    EXPECT_TRUE(Near(At(150, 1460), {255, 255, 0}));
    EXPECT_EQ(renderer->FramesRasterised(), 1);

    host.SetBackend(nullptr, nullptr);
    const Engine::TextureHandle green = renderer->CreateTexture(1, 1, Engine::TextureUsage::Static);
    const uint8_t pixel[4] = {0, 255, 0, 255};
    ASSERT_TRUE(renderer->UpdateTexture(green, pixel, 4));
    Engine::DrawList list;
    list.AddQuad({green, {0, 0, 1080, 1920}, {0, 0, 1, 1}, {1, 1, 1, 1}, 0});
    renderer->BeginFrame({0, 0, 0, 1});
    renderer->Draw(list);
    renderer->Present();
    renderer->DestroyTexture(green);
    EXPECT_TRUE(Near(At(540, 960), {0, 255, 0}));
    EXPECT_EQ(renderer->FramesRasterised(), 2);
    EXPECT_FALSE(renderer->UpdateTexture(green, pixel, 4)) << "gone for everything but that frame";
}

TEST_F(Drawing, TextIsCachedPerStringAndSizeAndLetGoWhenNoLongerDrawn) {
    host.LoadSceneString(SCENE, "drawing");
    host.Step(3);
    Engine::Graphics& gfx = Engine::Graphics::Current();
    EXPECT_EQ(gfx.TextCacheSize(), 1u) << "one texture for a label drawn three times";
    EXPECT_GT(gfx.MeasureText("LEVEL 1", 48).x, gfx.MeasureText("LEVEL", 48).x);
    auto* label = host.Find("Canvas/Label")->GetComponent<Engine::Text>();
    for (int i = 0; i < 300; ++i) {
        label->SetText(std::to_string(i));
        host.Step();
    }
    EXPECT_LT(gfx.TextCacheSize(), 260u) << "labels not drawn for a while are let go";
}

// One font serves every size: whichever size came before, a size measures and draws the same.
TEST_F(Drawing, TextSizesAskedForInTurnMeasureAndDrawAsEachAlone) {
    host.LoadSceneString(SCENE, "drawing");
    host.Step();
    Engine::Graphics& gfx = Engine::Graphics::Current();
    const std::string text = "HITS 0/5";
    std::map<int, Engine::Vector2> first;
    for (int size : {48, 20, 33, 48, 20, 33}) {
        SCOPED_TRACE(size);
        const Engine::Vector2 measured = gfx.MeasureText(text, size);
        if (auto [it, fresh] = first.emplace(size, measured); !fresh) {
            EXPECT_EQ(measured.x, it->second.x);
            EXPECT_EQ(measured.y, it->second.y);
        }
        // Drawn right after the other sizes were measured.
        gfx.MeasureText(text, size == 20 ? 48 : 20);
        const Engine::TextureInfo& drawn = gfx.TextTexture(text, size);
        EXPECT_EQ(drawn.width, static_cast<int>(measured.x));
        EXPECT_EQ(drawn.height, static_cast<int>(measured.y));
    }
    EXPECT_LT(first[20].x, first[33].x);
    EXPECT_LT(first[33].x, first[48].x);
}

} // namespace
