// The game: parses the command line, opens a window when it can, loads the scene and runs the
// frame loop until quit (or the frame limit).
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/FramePacer.h"
#include "engine/LaunchOptions.h"
#include "engine/NullPlatform.h"
#include "engine/QuitSignal.h"
#include "engine/SceneFields.h"
#include "engine/SceneLoader.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/sdl/SdlPlatform.h"
#include "framework/FrameworkRegistry.h"

#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

// A fixed-step clock for headless runs with a frame limit: repeatable and as fast as can be.
bool UseSteppedClock(const Engine::LaunchOptions& options) {
    return options.headless && options.frames > 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tovik-game";
    Engine::LaunchOptions options;
    try {
        options =
            Engine::LaunchOptions::Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << program << ": " << e.what() << "\n" << Engine::LaunchOptions::Usage(program);
        return 2;
    }
    if (options.help) {
        std::cout << Engine::LaunchOptions::Usage(program);
        return 0;
    }
    options.Apply();
    Engine::QuitSignal::Install();

    std::unique_ptr<Engine::IPlatform> platform;
    Engine::SdlPlatform* sdl = nullptr;
    if (!options.headless && Engine::SdlPlatform::HasDisplay()) {
        std::string error;
        if (auto window = Engine::SdlPlatform::OpenWindow(error)) {
            sdl = window.get();
            platform = std::move(window);
        } else {
            Engine::Debug::LogWarning("No window (" + error + "): running headless");
        }
    }
    const bool windowed = platform != nullptr;
    options.headless = !windowed;
    if (!windowed && !options.screenshot.empty()) {
        auto offscreen = Engine::SdlPlatform::Offscreen();
        sdl = offscreen.get();
        platform = std::move(offscreen);
    }
    if (!platform) {
        platform = std::make_unique<Engine::NullPlatform>();
    }
    if (sdl && !options.screenshot.empty()) {
        sdl->SetCapture(true);
    }

    // Chosen before the load: a routine started while the scene wakes waits on the same clock.
    if (UseSteppedClock(options)) {
        Engine::Time::UseManualClock();
    } else {
        Engine::Time::UseRealClock();
    }
    Engine::World& world = Engine::World::Get();
    world.SetPlatform(platform.get());

    Tovik::RegisterFrameworkComponents();
    const std::filesystem::path scene = options.ResolveScene();
    Engine::SceneManager::SetBuildScenes({scene});
    try {
        Engine::SceneLoader::LoadFile(scene, 0);
    } catch (const Engine::SceneLoadError& e) {
        std::cerr << e.what() << "\n";
        world.Shutdown();
        return 1;
    }

    Engine::FramePacer pacer;
    // Headless runs on the real clock pace too, so an open-ended run does not spin a core.
    const bool pace = !UseSteppedClock(options);
    for (int frame = 0; !world.IsQuitting(); ++frame) {
        // Reaching the frame limit ends the run as a quit would, so quit callbacks still save.
        if (Engine::Application::IsQuitRequested() || (options.frames > 0 && frame >= options.frames)) {
            world.PostQuit();
        }
        if (UseSteppedClock(options)) {
            Engine::Time::AdvanceClock(1.0 / Engine::FramePacer::FrameRate());
        }
        world.Frame();
        if (pace && !world.IsQuitting()) {
            pacer.Wait();
        }
    }

    int code = 0;
    if (!options.screenshot.empty()) {
        std::string error;
        if (!sdl || !sdl->SaveScreenshot(options.screenshot, error)) {
            std::cerr << program << ": screenshot " << options.screenshot.string()
                      << " not written: " << (sdl ? error : std::string("no renderer")) << "\n";
            code = 1;
        }
    }
    world.Shutdown();
    Engine::Debug::Flush();
    return code;
}
