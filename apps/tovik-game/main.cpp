// The interactive video game: its command line, the engine's run and the title's components.
#include "engine/core/CommandLine.h"
#include "engine/sdl/GameRunner.h"
#include "engine/video/VideoBackend.h"
#include "titles/video/VideoTitle.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    // The clip's decoding is mapped on a thread while the window, the stores and the scene start.
    Engine::VideoBackend::Preload();
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "tovik-game";
    const int code =
        Engine::GameRunner::Run(program, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                                std::cout, std::cerr, &Tovik::RegisterVideoTitleComponents);
    // A run that ends early (a bad script line, a failed check) must not exit while the loader
    // thread is half way through mapping the module's libraries.
    std::string unused;
    Engine::VideoBackend::Get(unused);
    return Engine::CommandLine::Finish(program, code, std::cout, std::cerr);
}
