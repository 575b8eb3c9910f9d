// tovik-clip: writes test and demo clips (see ClipTool).
#include "tools/ClipTool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Tovik::ClipTool::Run(args, std::cout, std::cerr);
}
