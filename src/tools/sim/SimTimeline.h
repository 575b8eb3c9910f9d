#pragma once
// Real session timelines in place of the model's players: a CSV with the header
// "player,day,second,event", one row an event, each player's rows in time order. day counts from
// the install (0), second from that day's local midnight; events are start, win, lose, rewarded
// and end, every one but start and end inside a session. Read-only once loaded.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik::Sim {

struct TimelineEvent {
    enum class Kind { Start, Win, Lose, Rewarded, End };
    Kind kind = Kind::Start;
    int day = 0;
    int64_t second = 0; // since the day's midnight
};

struct TimelinePlayer {
    uint64_t id = 0; // also the index of the player's random stream
    std::vector<TimelineEvent> events;
};

struct SimTimeline {
    std::vector<TimelinePlayer> players; // by rising id
    int days = 0;                        // the last day of any player, plus one

    // Throws SimError naming the file and the line.
    static SimTimeline Load(const std::filesystem::path& file);
    static SimTimeline Parse(std::string_view csv, const std::string& name);
};

} // namespace Tovik::Sim
