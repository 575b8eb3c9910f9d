#pragma once
// What the local stand-ins of outside services share: a UTC stamp and an append to their
// JSON-lines file in the data folder. A file that cannot be written costs one warning per file.
// Main thread only.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace Tovik {

class LocalStandIn {
public:
    // "2026-01-05T10:00:00Z", from the engine's wall clock.
    static std::string UtcStamp();
    static std::string UtcStamp(std::chrono::system_clock::time_point at);
    static void AppendLine(const std::filesystem::path& file, std::string_view line);
};

} // namespace Tovik
