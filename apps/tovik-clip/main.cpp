// tovik-clip: writes, describes and proxies clips (see ClipTool).
#include "tools/ClipTool.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // The AV1 encoder reports its whole configuration unless told to keep to errors.
    ::setenv("SVT_LOG", "1", 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Tovik::ClipTool::Run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}
