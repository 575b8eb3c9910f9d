// tovik-sim: the what-if simulator for ad pacing, A/B tests and retention.
#include "tools/sim/SimTool.h"

#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
// The chart's PNG driver keeps its font lookup's caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libltdl.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Tovik::Sim::SimTool::Run(args, std::cout, std::cerr);
}
