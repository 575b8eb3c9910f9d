#pragma once
// The store tool behind tovik-prefs: lists, reads, writes and deletes stored settings with the
// game's own code, and deciphers the support log's enciphered records.
#include <iosfwd>
#include <string>
#include <vector>

namespace Tovik {

class PrefsTool {
public:
    // Exit codes: 0 done, 1 nothing stored / cannot read the file / cannot decipher / cannot
    // save, 2 bad arguments.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

} // namespace Tovik
