#pragma once
// The designers' sheet tool: CSV files read into rows, sheet links taken apart, rows imported into a
// configuration asset file.
#include <ostream>
#include <string>
#include <vector>

namespace _TovikModules {

class SheetCommand {
public:
    static constexpr int EXIT_OK = 0;
    static constexpr int EXIT_FAILED = 1;
    static constexpr int EXIT_USAGE = 2;

    // args without the program name. `terminal`: standard error is a terminal, so long work shows a bar.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal);
};

} // namespace _TovikModules
