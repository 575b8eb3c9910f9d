// tovik-sheet: the designers' sheet tool (see SheetCommand).
#include "engine/core/CommandLine.h"
#include "tools/SheetCommand.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // Must come before the first output. From here on C stdio and the C++ streams keep no common
    // order, so don't mix them.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Engine::CommandLine::Finish(
        "tovik-sheet",
        _TovikModules::SheetCommand::Run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0), std::cout,
        std::cerr);
}
