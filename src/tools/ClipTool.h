#pragma once
// The command line of tovik-clip: writes a clip whose frames carry their own numbers.
#include <iosfwd>
#include <string>
#include <vector>

namespace Tovik {

class ClipTool {
public:
    // Exit codes: 0 written, 1 the clip could not be written, 2 bad arguments (the usage is printed).
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    static const char* Usage();
};

} // namespace Tovik
