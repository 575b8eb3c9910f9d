#pragma once
// Runs a slice of a simulation's players on a number of threads, each thread a contiguous part
// of the slice with sums of its own, added in part order once all are done. Players share only
// read-only inputs, so no framework state crosses threads.
#include "tools/sim/SimCounts.h"
#include "tools/sim/SimPlayer.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace Tovik::Sim {

class SimRun {
public:
    // Players [begin, end): indices into the timeline's players when there is one, else stream
    // indices of the model's players. `done` counts finished players as they finish; the calling
    // thread runs `tick` (when set) about ten times a second until all are done.
    static SimCounts Players(const SimSetup& setup, const SimTimeline* timeline, int64_t begin, int64_t end, int jobs,
                             std::atomic<int64_t>& done, const std::function<void()>& tick = {});
    // The players [begin, end) of shard k (from 1) of n over `players`.
    static std::pair<int64_t, int64_t> ShardRange(int64_t players, int k, int n);
};

} // namespace Tovik::Sim
