#pragma once
// The summary chart of a simulation as a PNG: interstitials and rewarded ads per session,
// revenue per player, and the day counter's curve, one colour per A/B variant.
// Main thread only: the plotting library keeps global state.
#include <filesystem>
#include <string>

namespace Tovik::Sim {

class SimCounts;

class SimChart {
public:
    // False with the reason in `error` when the file could not be written; an old file then stays.
    static bool Write(const SimCounts& counts, const std::filesystem::path& file, std::string& error);
};

} // namespace Tovik::Sim
