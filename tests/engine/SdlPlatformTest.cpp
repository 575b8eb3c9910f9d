// The SDL back end without a display: an offscreen surface, events pushed into SDL's queue.
#include "EngineProbe.h"

#include "engine/Application.h"
#include "engine/HeadlessHost.h"
#include "engine/Input.h"
#include "engine/sdl/SdlPlatform.h"

#include <SDL2/SDL.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

void PushWindow(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

void PushButton(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void PushKey(bool down, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
}

class SdlEvents : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
};

TEST_F(SdlEvents, BecomePauseResumeInputAndQuit) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    auto platform = Engine::SdlPlatform::Offscreen(54, 96);
    ASSERT_TRUE(platform->Renderer());
    Engine::World::Get().SetPlatform(platform.get());
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    bool pressed = false;
    bool spaced = false;
    host.Find("P")->GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
        if (hook == "Update") {
            pressed = pressed || Engine::Input::GetMouseButtonDown(0);
            spaced = spaced || Engine::Input::GetKeyDown(Engine::KeyCode::Space);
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

    // Pointer rows count from the top in SDL, from the bottom on the engine's screen.
    PushButton(true, 100, 1900);
    PushKey(true, SDLK_SPACE);
    PushKey(true, SDLK_LEFT, 1); // a repeat is no new press
    PushKey(true, SDLK_a);       // not a key the game reads
    host.Step();
    EXPECT_TRUE(pressed && spaced);
    EXPECT_TRUE(Engine::Input::GetMouseButton(0));
    EXPECT_EQ(Engine::Input::MousePosition(),
              (Engine::Vector2{100, static_cast<float>(Engine::Application::Screen().height - 1900)}));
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
    Engine::World::Get().Shutdown();
}

TEST(SdlOffscreen, RendersTheClearColourIntoAScreenshot) {
    Engine::HeadlessHost host;
    auto platform = Engine::SdlPlatform::Offscreen(54, 96);
    Engine::World::Get().SetPlatform(platform.get());
    host.Step();
    const auto file =
        std::filesystem::temp_directory_path() / ("tovik-shot-" + std::to_string(getpid()) + ".bmp");
    std::string error;
    ASSERT_TRUE(platform->SaveScreenshot(file, error)) << error;
    SDL_Surface* shot = SDL_LoadBMP(file.string().c_str());
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    EXPECT_EQ(shot->w, 54);
    EXPECT_EQ(shot->h, 96);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(static_cast<Uint32*>(shot->pixels)[0], shot->format, &r, &g, &b);
    EXPECT_TRUE(r < 40 && g < 40 && b < 40 && (r | g | b) != 0) << int(r) << "," << int(g) << "," << int(b);
    SDL_FreeSurface(shot);
    std::filesystem::remove(file);
    Engine::World::Get().Shutdown();
}

} // namespace
