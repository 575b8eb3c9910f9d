// The immediate GUI over the frame's input events, and its drawing on the offscreen renderer.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/World.h"
#include "engine/gui/Gui.h"
#include "engine/sdl/SdlRenderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr float H = 1920;

struct Panel : Engine::Component {
    std::function<void()> draw;
    void OnGUI() override {
        if (draw) {
            draw();
        }
    }
};

class GuiTest : public ::testing::Test {
protected:
    Engine::HeadlessHost host;
    Panel& panel = Engine::World::Get().CreateGameObject("Panel").AddComponent<Panel>();

    GuiTest() { Engine::Gui::Install(); }
    void Down(float x, float y) { host.PointerDown({x, H - y}); }
    void Up(float x, float y) { host.PointerUp({x, H - y}); }
};

TEST_F(GuiTest, AButtonIsPressedByAPressAndReleaseOnItButNotByOneBegunElsewhere) {
    int presses = 0;
    bool shown = false;
    panel.draw = [&] {
        if (shown && Engine::Gui::Button({100, 100, 200, 80}, "Go", Engine::Gui::Skin().button)) {
            ++presses;
        }
    };
    host.Step();
    // Pressed while nothing was there, released over the button once it shows: no press.
    Down(150, 140);
    host.Step();
    shown = true;
    Up(150, 140);
    host.Step(2);
    EXPECT_EQ(presses, 0);
    // A press and release in one frame still counts: the GUI takes them a frame apart.
    Down(150, 140);
    Up(150, 140);
    host.Step(3);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(Engine::Gui::WantsPointer()); // the pointer rests on the button
    // Released off the button: no press.
    Down(150, 140);
    host.Step();
    Up(600, 900);
    host.Step(2);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(Engine::Gui::WantsPointer());
}

// A press held for frames claims the pointer only over something the GUI drew: over the
// button while it is held, and never over the bare screen around it.
TEST_F(GuiTest, AHeldPressIsTheGuisOnlyOverOneOfItsControls) {
    panel.draw = [&] { Engine::Gui::Button({100, 100, 200, 80}, "Go", Engine::Gui::Skin().button); };
    host.Step();
    struct Case {
        float x, y;
        bool claimed;
    };
    for (const Case c : {Case{600, 900, false}, Case{150, 140, true}}) {
        Down(c.x, c.y);
        for (int frame = 0; frame < 6; ++frame) {
            host.Step();
            EXPECT_EQ(Engine::Gui::WantsPointer(), c.claimed) << c.x << "," << c.y << " frame " << frame;
        }
        Up(c.x, c.y);
        host.Step(2);
    }
}

TEST_F(GuiTest, ATextFieldEditsWithTypedTextAndHoldsTheKeyboardMeanwhile) {
    std::string text = "ab";
    panel.draw = [&] { text = Engine::Gui::TextField({100, 100, 400, 80}, text, Engine::Gui::Skin().textField); };
    host.Step();
    EXPECT_FALSE(Engine::Gui::WantsKeyboard());
    Down(300, 140);
    host.Step();
    Up(300, 140);
    host.Step();
    host.Text("cd");
    host.Step();
    EXPECT_EQ(text, "abcd");
    EXPECT_TRUE(Engine::Gui::WantsKeyboard());
    host.Key(Engine::KeyCode::Backspace, true);
    host.Key(Engine::KeyCode::Backspace, false);
    host.Step(3);
    EXPECT_EQ(text, "abc");
    host.Key(Engine::KeyCode::Return, true);
    host.Step();
    host.Key(Engine::KeyCode::Return, false);
    host.Step();
    EXPECT_FALSE(Engine::Gui::WantsKeyboard());
}

TEST_F(GuiTest, ControlsOutsideAFrameOrWithoutSizeDoNothingAndStyleSizesGrowWithTheFont) {
    EXPECT_FALSE(Engine::Gui::Button({0, 0, 100, 100}, "x", Engine::Gui::Skin().button));
    EXPECT_EQ(Engine::Gui::TextField({0, 0, 100, 100}, "kept", Engine::Gui::Skin().textField), "kept");
    bool pressed = true;
    panel.draw = [&] {
        pressed = Engine::Gui::Button({0, 0, -5, 80}, "neg", Engine::Gui::Skin().button);
        Engine::Gui::Label({0, 0, 0, 0}, "none", Engine::Gui::Skin().label);
        Engine::Gui::BeginScrollView({0, 0, -1, -1}, {}, {0, 0, -1, -1});
        // Left open: the GUI closes it at the end of the frame, with an error line.
    };
    host.Step(2);
    EXPECT_FALSE(pressed);
    EXPECT_TRUE(host.HasLog("GUI: a scroll area or window was left open in this frame; closed"));

    Engine::GuiStyle small = Engine::Gui::Skin().button;
    small.fontSize = 20;
    Engine::GuiStyle large = small;
    large.fontSize = 40;
    const Engine::Vector2 a = small.CalcSize("Send");
    const Engine::Vector2 b = large.CalcSize("Send");
    EXPECT_GT(a.x, 2 * small.paddingX);
    EXPECT_NEAR(b.x - 2 * large.paddingX, 2 * (a.x - 2 * small.paddingX), 2);
    EXPECT_GT(small.CalcSize("Send more").x, a.x);
}

TEST_F(GuiTest, DrawsOnTheOffscreenRendererAndOutlivesOrPrecedesIt) {
    std::string error;
    auto renderer = Engine::SdlRenderer::Offscreen(108, 192, error); // a tenth of the reference
    ASSERT_TRUE(renderer) << error;
    host.SetBackend(nullptr, renderer.get());
    Engine::World::Get().SetClearColor({0, 0, 0, 1});
    panel.draw = [&] {
        Engine::GuiStyle fill = Engine::Gui::Skin().box;
        fill.background = {1, 1, 1, 1};
        Engine::Gui::SetBackgroundColor({1, 0, 0, 1});
        Engine::Gui::Box({0, 0, 540, 1920}, "", fill);
        Engine::Gui::SetBackgroundColor({1, 1, 1, 1});
    };
    host.Step(2);
    Engine::PixelImage image;
    ASSERT_TRUE(renderer->ReadPixels(image));
    auto at = [&](int x, int y) { return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4]; };
    EXPECT_GT(at(20, 100), 200); // red on the left half
    EXPECT_LT(at(80, 100), 30);  // cleared black on the right
    // The renderer goes first; the GUI goes on without drawing.
    host.SetBackend(nullptr, nullptr);
    renderer.reset();
    host.Step(2);
}

} // namespace
