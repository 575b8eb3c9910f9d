#pragma once
// The command line of tovik-clip: writes clips whose frames carry their own numbers, describes a
// clip, and makes scrub-friendly proxies. Any thread; one run a call.
#include <iosfwd>
#include <string>
#include <vector>

namespace Tovik {

class ClipTool {
public:
    // Exit codes: 0 done, 1 the work failed (a clip that cannot be read or written, output that
    // cannot be written), 2 bad arguments. `terminal`: `err` is a terminal, so long work shows a
    // progress bar there.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal = false);
};

} // namespace Tovik
