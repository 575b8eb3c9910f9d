// tovik-devserver: the loopback development server (see DevServer).
#include "engine/core/CommandLine.h"
#include "tools/DevServer.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Run is an argument of Finish, so the server has already ended when Finish gets its code and
    // the same two streams.
    return Engine::CommandLine::Finish("tovik-devserver", Tovik::DevServer::Run(args, std::cout, std::cerr),
                                       std::cout, std::cerr);
}
