#pragma once
// The what-if simulator behind tovik-sim: "run" simulates players over the framework's own ad
// pacing, A/B draw and counters and writes the summary (or, for one shard, the raw counts);
// "merge" adds shards up to the summary of one run. Main thread only (it starts its own workers).
#include <iosfwd>
#include <string>
#include <vector>

namespace Tovik::Sim {

class SimTool {
public:
    // Exit codes: 0 done (also --help and --version), 1 an input that cannot be read or an
    // output that cannot be written, 2 bad arguments.
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

} // namespace Tovik::Sim
