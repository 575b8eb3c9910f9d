// tovik-sim: the what-if simulator for ad pacing, A/B tests and retention.
#include "tools/sim/SimTool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Tovik::Sim::SimTool::Run(args, std::cout, std::cerr);
}
