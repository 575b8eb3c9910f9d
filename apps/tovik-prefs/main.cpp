// tovik-prefs: the stored settings of the game, for developers and support staff.
#include "engine/core/CommandLine.h"
#include "tools/PrefsTool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Engine::CommandLine::Finish("tovik-prefs", Tovik::PrefsTool::Run(args, std::cout, std::cerr),
                                       std::cout, std::cerr);
}
