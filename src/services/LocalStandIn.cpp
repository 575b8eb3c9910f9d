/*
 * Formats UTC times to whole seconds and appends lines to files, opening and closing the file on
 * each call.
 */
#include "services/LocalStandIn.h"

#include "engine/core/Debug.h"
#include "engine/time/WallClock.h"

#include <ctime>
#include <fstream>
#include <set>

namespace Tovik {

std::string LocalStandIn::UtcStamp() {
    return UtcStamp(Engine::WallClock::NowUtc());
}

std::string LocalStandIn::UtcStamp(std::chrono::system_clock::time_point at) {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

void LocalStandIn::AppendLine(const std::filesystem::path& file, std::string_view line) {
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
    // Flushed before the check below, so a write error still held in the buffer shows up in the
    // stream state.
    out.flush();
    static std::set<std::filesystem::path> warned;
    // The path is inserted only on failure, and a second insert reports false, which silences
    // repeats.
    if (!out && warned.insert(file).second) {
        Engine::Debug::LogWarning("Local stand-in: cannot write " + file.string());
    }
}

} // namespace Tovik
