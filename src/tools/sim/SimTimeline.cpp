/*
 * Turns timeline CSV text into players with checked, time-ordered events. Load reads the file and
 * hands its text to Parse, which walks it line by line, splits each row with Cells and files the
 * event under its player. A per-player open flag enforces that sessions start, hold events and end
 * in turn. Any broken rule throws SimError, so a returned timeline has at least one player and
 * only closed sessions.
 */
#include "tools/sim/SimTimeline.h"

#include "data/NumberText.h"
#include "tools/sim/SimModel.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace Tovik::Sim {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    // The carriage return is dropped as well, so files with Windows line ends parse the same.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The cells are views into the line and live no longer than its text. A trailing comma yields a
// last empty cell, so "1,0,5,win," has five cells and is refused by the count check in Parse.
std::vector<std::string_view> Cells(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        cells.push_back(Trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos) {
            return cells;
        }
        start = comma + 1;
    }
}

} // namespace

// Opened in binary so the text reaches Parse unchanged; the path becomes the name in its error
// messages.
SimTimeline SimTimeline::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw SimError(file.string() + ": cannot read the timeline");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

SimTimeline SimTimeline::Parse(std::string_view csv, const std::string& name) {
    // Keyed by id, so rows of different players may be interleaved in the file.
    std::map<uint64_t, TimelinePlayer> players;
    std::map<uint64_t, bool> inSession;
    size_t lineNo = 0;
    bool header = false;
    size_t start = 0;
    while (start < csv.size()) {
        const size_t eol = csv.find('\n', start);
        std::string_view line = Trim(csv.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start));
        // A last line without a newline moves start to the end of the text, which ends the loop.
        start = eol == std::string_view::npos ? csv.size() : eol + 1;
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the file.
        ++lineNo;
        if (line.empty()) {
            continue;
        }
        const std::string where = name + ":" + std::to_string(lineNo) + ": ";
        std::vector<std::string_view> cells = Cells(line);
        if (!header) {
            // The whole line is compared, so spaces around the header's commas are refused, while
            // data cells are trimmed one by one.
            if (line != "player,day,second,event") {
                throw SimError(where + "the header must be player,day,second,event");
            }
            header = true;
            continue;
        }
        if (cells.size() != 4) {
            throw SimError(where + "expected 4 cells, found " + std::to_string(cells.size()));
        }
        const std::optional<int64_t> id = NumberText::Parse<int64_t>(cells[0]);
        const std::optional<int64_t> day = NumberText::Parse<int64_t>(cells[1]);
        const std::optional<int64_t> second = NumberText::Parse<int64_t>(cells[2]);
        // Ruling out negative ids here keeps the later cast to uint64_t exact.
        if (!id || *id < 0) {
            throw SimError(where + "player must be a whole number of at least 0");
        }
        if (!day || *day < 0 || *day > 3650) {
            throw SimError(where + "day must be a whole number from 0 to 3650");
        }
        if (!second || *second < 0 || *second >= 86400) {
            throw SimError(where + "second must be a whole number from 0 to 86399");
        }
        TimelineEvent e;
        e.day = static_cast<int>(*day);
        e.second = *second;
        const std::string_view kind = cells[3];
        if (kind == "start") {
            e.kind = TimelineEvent::Kind::Start;
        } else if (kind == "win") {
            e.kind = TimelineEvent::Kind::Win;
        } else if (kind == "lose") {
            e.kind = TimelineEvent::Kind::Lose;
        } else if (kind == "rewarded") {
            e.kind = TimelineEvent::Kind::Rewarded;
        } else if (kind == "end") {
            e.kind = TimelineEvent::Kind::End;
        } else {
            throw SimError(where + "event \"" + std::string(kind) + "\" is not one of start, win, lose, rewarded, end");
        }
        const auto key = static_cast<uint64_t>(*id);
        TimelinePlayer& player = players[key];
        player.id = key;
        // A new player's flag starts false, so the first event has to be a start.
        bool& open = inSession[key];
        if (!player.events.empty()) {
            const TimelineEvent& last = player.events.back();
            // Pairs compare the day first, then the second: day 1 second 10 may follow day 0
            // second 86000. Equal times are accepted, and only rows of the same player are
            // compared.
            if (std::pair(e.day, e.second) < std::pair(last.day, last.second)) {
                throw SimError(where + "player " + std::to_string(key) + "'s events go back in time");
            }
        }
        if (e.kind == TimelineEvent::Kind::Start) {
            if (open) {
                throw SimError(where + "player " + std::to_string(key) + " starts a session inside a session");
            }
            open = true;
        } else if (!open) {
            throw SimError(where + "player " + std::to_string(key) + "'s " + std::string(kind) +
                           " comes outside a session");
        } else if (e.kind == TimelineEvent::Kind::End) {
            open = false;
        }
        player.events.push_back(e);
    }
    // Reached without a header when the text is empty or holds nothing but blank lines.
    if (!header) {
        throw SimError(name + ": empty; the header must be player,day,second,event");
    }
    SimTimeline t;
    // The map iterates by rising key, which gives players the order the header promises.
    for (auto& [key, player] : players) {
        if (inSession[key]) {
            throw SimError(name + ": player " + std::to_string(key) + "'s last session has no end");
        }
        for (const TimelineEvent& e : player.events) {
            // Days count from 0, so a last event on day 6 makes 7 days.
            t.days = std::max(t.days, e.day + 1);
        }
        t.players.push_back(std::move(player));
    }
    if (t.players.empty()) {
        throw SimError(name + ": no player has an event");
    }
    return t;
}

} // namespace Tovik::Sim
