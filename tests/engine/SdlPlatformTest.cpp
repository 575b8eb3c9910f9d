// The SDL back end without a display: an offscreen surface, events pushed into SDL's queue.
#include "EngineProbe.h"

#include "engine/core/Application.h"
#include "engine/play/HeadlessHost.h"
#include "engine/input/Input.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlRenderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

// The braces zero the whole event, so fields not set here have a known value. SDL copies the event
// into its queue, so the local may go out of scope; the engine reads it in the next host.Step.
void PushWindow(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

// Pushes a left button event at a place in SDL's coordinates, with y counted from the top.
void PushButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// A repeat other than 0 marks the events SDL sends while a key is held down. Only the key code is
// filled in, not the scan code, so the platform has to go by keysym.sym.
void PushKey(bool down, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
}

// Starts only SDL's event subsystem, which needs no display. SDL counts these starts, so each has
// to be paired with one quit. A failed assertion in SetUp keeps the test body from running.
class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST_F(SdlEvents, BecomePauseResumeInputTextAndQuitAndReachTheRawHookFirst) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    // The test keeps ownership and hands the host a plain pointer, so the platform has to live as
    // long as the host is stepped.
    auto platform = Engine::SdlPlatform::Windowless();
    int raw = 0;
    // Counts native events before they are translated. Comparing this count with the journal shows
    // which events were merged.
    platform->SetRawEventHook([&](const void* native) {
        EXPECT_NE(native, nullptr);
        ++raw;
    });
    host.SetBackend(platform.get(), nullptr);
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    bool pressed = false;
    bool spaced = false;
    std::string typed;
    // A button or key counts as "down" only in the frame of its press, so the question is asked
    // inside Update and the answer is kept in flags that stay set.
    host.Find("P")->GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
        if (hook == "Update") {
            pressed = pressed || Engine::Input::GetMouseButtonDown(0);
            spaced = spaced || Engine::Input::GetKeyDown(Engine::KeyCode::Space);
            for (const auto& e : Engine::Input::Events()) {
                if (e.type == Engine::InputEventType::Text) {
                    typed += e.text;
                }
            }
        }
    };

    // Minimising also drops the focus: one pause, one resume.
    PushWindow(SDL_WINDOWEVENT_MINIMIZED);
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    host.Step();
    PushWindow(SDL_WINDOWEVENT_RESTORED);
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    host.Step();
    EXPECT_EQ(JournalOf({"Pause", "Resume"}), (Strings{"P.Pause", "P.Resume"}));
    // All four window events reached the hook, although they made just one pause and one resume.
    EXPECT_EQ(raw, 4);

    // Pointer rows count from the top in SDL, from the bottom on the engine's screen.
    PushButton(true, 100, 1900);
    PushKey(true, SDLK_SPACE);
    PushKey(true, SDLK_LEFT, 1); // a repeat is no new press
    PushKey(true, SDLK_a);       // not a key the game reads
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text goes into a fixed array inside the event, so the copy is bounded and always ends in
    // a zero. The accented letter checks that text beyond ASCII arrives unchanged.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\u00e9");
    SDL_PushEvent(&text);
    host.Step();
    EXPECT_TRUE(pressed && spaced);
    EXPECT_EQ(typed, "h\u00e9");
    EXPECT_TRUE(Engine::Input::GetMouseButton(0));
    // The row is flipped by subtracting it from the screen height: on a screen 1920 high, row 1900
    // from the top is 20 from the bottom.
    EXPECT_EQ(Engine::Input::MousePosition(),
              (Engine::Vector2{100, static_cast<float>(Engine::Application::Screen().height - 1900)}));
    // Left arrow had only a repeat and no first press, so it must not count as held.
    EXPECT_FALSE(Engine::Input::GetKey(Engine::KeyCode::LeftArrow));
    PushButton(false, 100, 1900);
    PushKey(false, SDLK_SPACE);
    host.Step();
    EXPECT_FALSE(Engine::Input::GetMouseButton(0) || Engine::Input::GetKey(Engine::KeyCode::Space));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    host.Step();
    EXPECT_EQ(JournalOf({"Quit"}), (Strings{"P.Quit"}));
    EXPECT_TRUE(Engine::World::Get().IsQuitting());
}

// Reads one pixel of an RGBA image.
std::array<int, 4> PixelAt(const Engine::PixelImage& image, int x, int y) {
    // Rows are packed without padding, four bytes to a pixel, from the top down. In an image 54
    // wide, pixel (5, 5) starts at byte (5 * 54 + 5) * 4 = 1100. The caller has to keep x and y
    // inside the image.
    const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(SdlOffscreen, DrawsQuadsFromAStreamedTextureAtTheReferenceScaleAndSavesAPng) {
    Engine::HeadlessHost host;
    std::string error;
    auto renderer = Engine::SdlRenderer::Offscreen(54, 96, error); // a twentieth of 1080x1920
    ASSERT_TRUE(renderer) << error;
    host.SetBackend(nullptr, renderer.get());

    // A 2x1 streaming texture, red then green, rewritten as a decoder would between frames.
    Engine::TextureHandle texture = renderer->CreateTexture(2, 1, Engine::TextureUsage::Streaming);
    ASSERT_TRUE(texture);
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    // The last argument is the length of a row in bytes: two texels of four bytes each.
    ASSERT_TRUE(renderer->UpdateTexture(texture, pixels, 8));
    EXPECT_FALSE(renderer->UpdateTexture(Engine::TextureHandle{999}, pixels, 8));
    // Draws are added by a hook in every frame. The quad covers 1080x960 reference units, which at
    // a twentieth is 54x48 pixels, so each of the two texels is 27 columns wide.
    Engine::World::Get().AddFrameHook(Engine::FramePhase::DrawWorld, [&] {
        Engine::Quad quad;
        quad.texture = texture;
        quad.dest = {0, 0, 1080, 960}; // the top half of the reference screen
        Engine::World::Get().Draws().AddQuad(quad);
    });
    Engine::World::Get().AddFrameHook(Engine::FramePhase::DrawCanvases, [] {
        Engine::Quad panel; // untextured: a rectangle of its tint, over the world
        // Becomes 27x10 pixels in the top left corner. It covers (5, 5) but leaves (10, 30), where
        // the red texel is read.
        panel.dest = {0, 0, 540, 200};
        panel.tint = {0, 0, 1, 1};
        Engine::World::Get().Draws().AddQuad(panel);
        Engine::World::Get().Draws().AddText("no drawer: skipped", {0, 0}, 40, {1, 1, 1, 1});
    });
    Engine::PixelImage image;
    EXPECT_FALSE(renderer->ReadPixels(image)); // nothing presented yet
    host.Step();
    ASSERT_TRUE(renderer->ReadPixels(image));
    ASSERT_EQ(image.width, 54);
    ASSERT_EQ(image.height, 96);
    EXPECT_EQ(PixelAt(image, 5, 5), (std::array<int, 4>{0, 0, 255, 255}));    // the canvas panel
    // Both texels are sampled well away from column 27, where they meet and filtering could mix
    // them.
    EXPECT_EQ(PixelAt(image, 10, 30), (std::array<int, 4>{255, 0, 0, 255}));  // left texel
    EXPECT_EQ(PixelAt(image, 40, 30), (std::array<int, 4>{0, 255, 0, 255}));  // right texel
    EXPECT_EQ(PixelAt(image, 40, 80), (std::array<int, 4>{18, 18, 26, 255})); // the clear colour

    // Nothing in this test creates the shots folder, so the save must not depend on its being
    // there.
    const auto file = host.DataDir() / "shots" / "frame.png";
    ASSERT_TRUE(renderer->SaveScreenshot(file, error)) << error;
    // Reading the file back with SDL_image proves that it is a real picture of the right size. The
    // surface belongs to the caller and has to be freed.
    SDL_Surface* shot = IMG_Load(file.string().c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(shot->w, 54);
    EXPECT_EQ(shot->h, 96);
    SDL_FreeSurface(shot);
    renderer->DestroyTexture(texture);
    // A handle whose texture was destroyed is refused like one that never existed.
    EXPECT_FALSE(renderer->UpdateTexture(texture, pixels, 8));
}

} // namespace
