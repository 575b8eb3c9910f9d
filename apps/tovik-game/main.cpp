// The interactive video game: its command line, the engine's run and the title's components.
#include "engine/core/CommandLine.h"
#include "engine/sdl/GameRunner.h"
#include "engine/video/VideoBackend.h"
#include "engine/video/VideoPlayer.h"
#include "titles/video/VideoTitle.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tovik-game";
    const auto registerTitle = [] {
        // The settings and the data folder are known by now, the scene not read yet: the clip's
        // decoding is mapped on a thread while the scene starts, unless a first picture is kept
        // (the player shows it first and has the module loaded after; a load beside the start
        // would hold up every thread the scene starts).
        if (!Engine::VideoPlayer::MayStartFromPoster()) {
            Engine::VideoBackend::Preload();
        }
        Tovik::RegisterVideoTitleComponents();
    };
    const int code = Engine::GameRunner::Run(
        program, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), std::cout, std::cerr, registerTitle);
    // A run that ends early (a bad script line, a failed check) must not exit while the loader
    // thread is half way through mapping the module's libraries.
    Engine::VideoBackend::WaitIfLoading();
    return Engine::CommandLine::Finish(program, code, std::cout, std::cerr);
}
