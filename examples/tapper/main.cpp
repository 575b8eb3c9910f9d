// Tapper: a second title on the installed framework. Its name gives it its own assets
// (share/tapper/assets) and data folder ($XDG_DATA_HOME/tapper).
#include "TapTarget.h"
#include "TapperGame.h"

#include "engine/core/CommandLine.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/sdl/GameRunner.h"
#include "kit/FrameworkRegistry.h"

#include <iostream>

int main(int argc, char** argv) {
    Engine::TitleInfo title;
    title.name = "tapper";
    title.version = TAPPER_VERSION;
    title.registerComponents = [] {
        Tovik::RegisterFrameworkComponents();
        Engine::ComponentRegistry::Register<Tapper::TapperGame>("TapperGame");
        Engine::ComponentRegistry::Register<Tapper::TapTarget>("TapTarget");
    };
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return Engine::CommandLine::Finish("tapper", Engine::GameRunner::Run("tapper", args, std::cout, std::cerr, title),
                                       std::cout, std::cerr);
}
