#pragma once
// What the game's run writes into a replay beside the frames, and takes back from one: the
// identities of the build and assets, the launch facts, the development builds' own recordings.
// Main thread only.
#include "engine/replay/Replay.h"

#include <filesystem>
#include <string>

namespace Engine {

struct LaunchOptions;

namespace ReplayRun {

// The identities a replay must match before its first frame: the build settings' shipped
// non-secret values, the scene file and the services configuration.
void NoteIdentities(ReplaySession& session, const std::filesystem::path& scene);
// "" when they match, else the message naming the first that differs.
std::string CheckIdentities(ReplaySession& session, const std::filesystem::path& scene);

// The launch facts of this run (after LaunchOptions::Apply and the settings check): the scene,
// the development switch, the platform, the seed, the clock and every non-secret setting.
ReplaySession::Facts Facts(const LaunchOptions& options, bool steppedClock, double step);
// Applies a recording's facts to this process: the settings, the switches and the seed.
// Returns the scene to load.
std::filesystem::path ApplyFacts(const ReplaySession::Facts& facts);
std::string Fact(const ReplaySession::Facts& facts, std::string_view key);

// A development build's own recording: a new file under the data folder's "replays", the
// oldest beyond `keep` (counting the new one) removed. Empty when `keep` is 0.
std::filesystem::path DevelopmentRecording(int keep);

} // namespace ReplayRun
} // namespace Engine
