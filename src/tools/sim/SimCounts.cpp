/*
 * Holds one tally of whole-number counters per A/B variant and turns the tallies into text.
 * RowsFor lays out the rows and RowOf finds a player's row by the same walk. A shard's sums leave
 * through RawCsv, come back through ParseRaw and are joined with Add. Averages are worked out only
 * in SummaryCsv and Table, from the final sums, so merged shards print the same digits as a single
 * run. Add matches rows by position alone, so callers need to compare identities with SameRun
 * first.
 */
#include "tools/sim/SimCounts.h"

#include "data/NumberText.h"
#include "services/abtest/ABTestConfig.h"
#include "tools/sim/SimModel.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Tovik::Sim {

namespace {

// ParseRaw compares this line whole, so changing it makes files written earlier unreadable.
constexpr std::string_view RAW_MAGIC = "# tovik-sim counts 1";
// The order must be that of the Counter enum, because a column's position alone links it to its
// counter. The array's size follows the enum, but a forgotten name would compile and leave an
// empty heading.
constexpr std::array<std::string_view, static_cast<size_t>(Counter::Count)> COUNTER_NAMES = {
    "players",       "sessions",       "player_days",       "levels",
    "levels_with_ad", "interstitials", "rewarded",          "rewarded_asked",
    "inter_milestones", "reward_milestones", "revenue_inter_micros", "revenue_reward_micros"};
// Stands for an empty name in the output. ParseRaw turns a test cell with this text back into the
// row of no test, so no real test may bear this name.
constexpr std::string_view NO_TEST = "none";

// Sixteen digits and the terminating zero fill the buffer exactly; ParseRaw reads these values
// back in base 16.
std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Keeps empty cells, so n commas always give n + 1 cells: "a,,b" gives "a", "" and "b". The cells
// are views into the line and last only as long as its text.
std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> cells;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) {
            return cells;
        }
        start = comma + 1;
    }
}

// Names in the CSV never need quoting: test and variant names carry no comma or quote.
std::string Cell(const std::string& text) {
    return text.empty() ? std::string(NO_TEST) : text;
}

} // namespace

// Days that one side lacks count as zero: adding a tally of 30 days to one of 7 leaves 30 days,
// the last 23 copied from the other.
void Tally::Add(const Tally& other) {
    for (size_t i = 0; i < counters.size(); ++i) {
        counters[i] += other.counters[i];
    }
    if (dayPlayers.size() < other.dayPlayers.size()) {
        dayPlayers.resize(other.dayPlayers.size());
    }
    for (size_t i = 0; i < other.dayPlayers.size(); ++i) {
        dayPlayers[i] += other.dayPlayers[i];
    }
}

// The shard number is left out because slices of one run differ in it. The number of shards must
// agree, since slice 1 of 2 and slice 1 of 3 are cut from the same players differently.
bool RunIdentity::SameRun(const RunIdentity& o) const {
    return players == o.players && days == o.days && seed == o.seed && model == o.model && config == o.config &&
           timeline == o.timeline && shards == o.shards;
}

// ParseRaw reads these words back by key, so a key renamed here must be renamed there too. Values
// must hold no spaces, which separate the words.
std::string RunIdentity::Text() const {
    return "players=" + std::to_string(players) + " days=" + std::to_string(days) + " seed=" + std::to_string(seed) +
           " model=" + Hex(model) + " config=" + Hex(config) + " timeline=" + Hex(timeline) +
           " shard=" + std::to_string(shard) + "/" + std::to_string(shards);
}

// m_Rows takes its size from m_Keys, which works because the class declares m_Keys first; the
// parameter has been moved from by then.
SimCounts::SimCounts(std::vector<RowKey> rows, int days) : m_Keys(std::move(rows)), m_Rows(m_Keys.size()), m_Days(days) {
    for (Tally& t : m_Rows) {
        t.dayPlayers.assign(static_cast<size_t>(days), 0);
    }
}

std::vector<RowKey> SimCounts::RowsFor(const std::vector<ABTestConfig>& tests) {
    std::vector<RowKey> rows;
    for (const ABTestConfig& test : tests) {
        for (const std::string& variant : test.ListEventsAB) {
            rows.push_back({test.KeyName, variant});
        }
    }
    // This row exists even when there are no tests, so the index RowOf falls back to is valid.
    rows.push_back({"", ""});
    return rows;
}

// Skips the variants of the earlier tests. With tests of 3 and 2 variants, test 1 and variant 1
// give row 3 + 1 = 4. A negative test, or a variant outside its test, runs through to 5, the row
// of no test. The walk must stay in step with RowsFor.
size_t SimCounts::RowOf(const std::vector<ABTestConfig>& tests, int test, int variant) {
    size_t row = 0;
    for (int i = 0; i < static_cast<int>(tests.size()); ++i) {
        const size_t count = tests[static_cast<size_t>(i)].ListEventsAB.size();
        if (i == test && variant >= 0 && static_cast<size_t>(variant) < count) {
            return row + static_cast<size_t>(variant);
        }
        row += count;
    }
    return row;
}

// Keys are not compared and m_Days stays as it was, so both sides must have the same rows and the
// same number of days.
void SimCounts::Add(const SimCounts& other) {
    for (size_t i = 0; i < m_Rows.size() && i < other.m_Rows.size(); ++i) {
        m_Rows[i].Add(other.m_Rows[i]);
    }
}

std::vector<size_t> SimCounts::ShownRows() const {
    std::vector<size_t> shown;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        // A variant nobody was assigned to still appears, as a row of zeros.
        if (!m_Keys[i].test.empty() || m_Rows[i][Counter::Players] > 0) {
            shown.push_back(i);
        }
    }
    return shown;
}

// Writes all rows, even the empty ones the summary hides, so that the rows of each shard keep the
// same positions for Add.
std::string SimCounts::RawCsv(const RunIdentity& identity) const {
    std::string out(RAW_MAGIC);
    out += "\n# " + identity.Text() + "\ntest,variant";
    for (std::string_view name : COUNTER_NAMES) {
        out += ',';
        out += name;
    }
    for (int d = 1; d <= m_Days; ++d) {
        out += ",day_" + std::to_string(d);
    }
    out += '\n';
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        out += Cell(m_Keys[i].test) + "," + Cell(m_Keys[i].variant);
        for (int64_t v : m_Rows[i].counters) {
            out += "," + std::to_string(v);
        }
        for (int64_t v : m_Rows[i].dayPlayers) {
            out += "," + std::to_string(v);
        }
        out += '\n';
    }
    return out;
}

SimCounts SimCounts::ParseRaw(std::string_view text, const std::string& name, RunIdentity& identity) {
    std::vector<std::string_view> lines;
    // A last line without a newline is kept, and a final newline adds no empty line: "a\nb" and
    // "a\nb\n" both give two lines.
    for (size_t start = 0; start < text.size();) {
        size_t eol = text.find('\n', start);
        lines.push_back(text.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start));
        start = eol == std::string_view::npos ? text.size() : eol + 1;
    }
    // The three lines needed are the magic, the identity and the header; a file with no rows after
    // them is accepted.
    if (lines.size() < 3 || lines[0] != RAW_MAGIC || !lines[1].starts_with("# ")) {
        throw SimError(name + ": not the counts of a tovik-sim shard");
    }
    // The identity line: key=value words.
    std::istringstream words{std::string(lines[1].substr(2))};
    std::string word;
    // Counts the words understood, seven in a full identity. Unknown keys are passed over without
    // counting.
    int found = 0;
    while (words >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        // Generic because the fields differ in integer type. The used length must cover the whole
        // value, so "12x" is refused, and stoull's exceptions for text without digits or too large
        // a number become the same error.
        auto number = [&](auto& out, int base) {
            try {
                size_t used = 0;
                unsigned long long v = std::stoull(value, &used, base);
                if (used != value.size()) {
                    throw SimError(name + ":2: bad " + key);
                }
                out = static_cast<std::remove_reference_t<decltype(out)>>(v);
            } catch (const std::logic_error&) {
                throw SimError(name + ":2: bad " + key);
            }
            ++found;
        };
        if (key == "players") {
            number(identity.players, 10);
        } else if (key == "days") {
            number(identity.days, 10);
        } else if (key == "seed") {
            number(identity.seed, 10);
        } else if (key == "model") {
            number(identity.model, 16);
        } else if (key == "config") {
            number(identity.config, 16);
        } else if (key == "timeline") {
            number(identity.timeline, 16);
        } else if (key == "shard") {
            const size_t slash = value.find('/');
            // Without a slash the second number stays empty and the value is refused. Shards count
            // from 1: "3/4" passes, "0/4" and "5/4" do not.
            std::optional<int> k = NumberText::Parse<int>(value.substr(0, slash));
            std::optional<int> n = slash == std::string::npos ? std::nullopt : NumberText::Parse<int>(value.substr(slash + 1));
            if (!k || !n || *n < 1 || *k < 1 || *k > *n) {
                throw SimError(name + ":2: bad shard");
            }
            identity.shard = *k;
            identity.shards = *n;
            // Shard and shard count are two fields but one word, so they add one.
            ++found;
        }
    }
    // The range of days is checked before it sizes the column count and the tallies below.
    if (found != 7 || identity.days < 0 || identity.days > 3651) {
        throw SimError(name + ":2: the run's identity is incomplete");
    }
    std::vector<std::string_view> header = Split(lines[2]);
    // Test, variant, 12 counters and one column a day: a run of 30 days has 44 columns.
    const size_t width = 2 + COUNTER_NAMES.size() + static_cast<size_t>(identity.days);
    if (header.size() != width) {
        throw SimError(name + ":3: expected " + std::to_string(width) + " columns");
    }
    std::vector<RowKey> keys;
    std::vector<Tally> rows;
    for (size_t i = 3; i < lines.size(); ++i) {
        // Blank lines are skipped but still counted, so i + 1 in the messages is the line's number
        // in the file.
        if (lines[i].empty()) {
            continue;
        }
        std::vector<std::string_view> cells = Split(lines[i]);
        if (cells.size() != width) {
            throw SimError(name + ":" + std::to_string(i + 1) + ": expected " + std::to_string(width) + " cells");
        }
        RowKey key{std::string(cells[0]), std::string(cells[1])};
        // Restores the empty key that RowsFor gives this row, which ShownRows relies on to
        // recognise it.
        if (key.test == NO_TEST) {
            key = {"", ""};
        }
        Tally t;
        t.dayPlayers.resize(static_cast<size_t>(identity.days));
        for (size_t c = 2; c < cells.size(); ++c) {
            std::optional<int64_t> v = NumberText::Parse<int64_t>(cells[c]);
            if (!v || *v < 0) {
                throw SimError(name + ":" + std::to_string(i + 1) + ": " + std::string(header[c]) +
                               " is not a count");
            }
            // Columns 2 to 13 are the counters 0 to 11; column 14 is the first day.
            if (c - 2 < COUNTER_NAMES.size()) {
                t.counters[c - 2] = *v;
            } else {
                t.dayPlayers[c - 2 - COUNTER_NAMES.size()] = *v;
            }
        }
        keys.push_back(std::move(key));
        rows.push_back(std::move(t));
    }
    // The constructor makes a zeroed tally for each key, and the parsed tallies then replace them.
    // Keys and rows were pushed in pairs, so their positions agree.
    SimCounts counts(std::move(keys), identity.days);
    counts.m_Rows = std::move(rows);
    return counts;
}

// Adds half the divisor before dividing, with both sides doubled to stay whole. For 2 / 3 that is
// (40000 + 3) / 6 = 6667, printed as 0.6667. Expects a to be zero or more and below about 4.6e14,
// where a * 20000 still fits in 64 bits. A divisor of zero, as for a variant without sessions,
// gives 0.0000.
std::string Ratio(int64_t a, int64_t b) {
    if (b <= 0) {
        return "0.0000";
    }
    // Rounded half up in integers, so every build prints the same digits.
    const int64_t q = (a * 20000 + b) / (2 * b);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld.%04lld", static_cast<long long>(q / 10000), static_cast<long long>(q % 10000));
    return buf;
}

// 1999999 gives 1 and 999999 / 10000 = 99, so "1.99": the rest is dropped and not rounded.
std::string Money(int64_t micros) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000 / 10000));
    return buf;
}

// The heading and the cells are two separate lists in the same order; a column added to one must
// be added to the other at the same place.
std::string SimCounts::SummaryCsv() const {
    std::string out = "test,variant,players,sessions,player_days,levels,interstitials,rewarded,"
                      "interstitials_per_session,interstitials_per_day,rewarded_per_session,rewarded_per_day,"
                      "levels_followed_by_ad,inter_milestones,reward_milestones,revenue_micros,"
                      "revenue_per_player_micros";
    for (int d = 1; d <= m_Days; ++d) {
        out += ",day_" + std::to_string(d);
    }
    out += '\n';
    for (size_t i : ShownRows()) {
        const Tally& t = m_Rows[i];
        const int64_t revenue = t[Counter::RevenueInterMicros] + t[Counter::RevenueRewardMicros];
        const int64_t players = t[Counter::Players];
        out += Cell(m_Keys[i].test) + "," + Cell(m_Keys[i].variant) + "," + std::to_string(players) + "," +
               std::to_string(t[Counter::Sessions]) + "," + std::to_string(t[Counter::PlayerDays]) + "," +
               std::to_string(t[Counter::Levels]) + "," + std::to_string(t[Counter::Interstitials]) + "," +
               std::to_string(t[Counter::Rewarded]) + "," + Ratio(t[Counter::Interstitials], t[Counter::Sessions]) +
               "," + Ratio(t[Counter::Interstitials], t[Counter::PlayerDays]) + "," +
               Ratio(t[Counter::Rewarded], t[Counter::Sessions]) + "," +
               Ratio(t[Counter::Rewarded], t[Counter::PlayerDays]) + "," +
               Ratio(t[Counter::LevelsWithAd], t[Counter::Levels]) + "," +
               std::to_string(t[Counter::InterMilestones]) + "," + std::to_string(t[Counter::RewardMilestones]) +
               "," + std::to_string(revenue) + "," + std::to_string(players > 0 ? revenue / players : 0);
        // These line up with the day headings because the constructor gives each tally m_Days
        // entries.
        for (int64_t v : t.dayPlayers) {
            out += "," + std::to_string(v);
        }
        out += '\n';
    }
    return out;
}

std::string SimCounts::Table() const {
    std::vector<std::string> head = {"variant", "players", "sessions", "inter/session", "inter/day",
                                     "rewarded/session", "rewarded/day", "levels+ad", "milestones", "revenue",
                                     "revenue/player"};
    std::vector<int> days;
    // Only days the run reached get a column: a run of 10 days shows Dy2 and Dy7.
    for (int d : {2, 7, 30}) {
        if (d <= m_Days) {
            days.push_back(d);
            head.push_back("Dy" + std::to_string(d));
        }
    }
    std::vector<std::vector<std::string>> rows;
    for (size_t i : ShownRows()) {
        const Tally& t = m_Rows[i];
        const int64_t revenue = t[Counter::RevenueInterMicros] + t[Counter::RevenueRewardMicros];
        const int64_t players = t[Counter::Players];
        std::vector<std::string> r = {m_Keys[i].variant.empty() ? std::string(NO_TEST) : m_Keys[i].variant,
                                      std::to_string(players),
                                      std::to_string(t[Counter::Sessions]),
                                      Ratio(t[Counter::Interstitials], t[Counter::Sessions]),
                                      Ratio(t[Counter::Interstitials], t[Counter::PlayerDays]),
                                      Ratio(t[Counter::Rewarded], t[Counter::Sessions]),
                                      Ratio(t[Counter::Rewarded], t[Counter::PlayerDays]),
                                      Ratio(t[Counter::LevelsWithAd], t[Counter::Levels]),
                                      std::to_string(t[Counter::InterMilestones] + t[Counter::RewardMilestones]),
                                      Money(revenue),
                                      Money(players > 0 ? revenue / players : 0)};
        for (int d : days) {
            // Day d is stored at index d - 1, and the filter above keeps d within the vector.
            r.push_back(std::to_string(t.dayPlayers[static_cast<size_t>(d - 1)]));
        }
        rows.push_back(std::move(r));
    }
    // Widths need all the rows first, so the cells are built completely before anything is
    // printed. Each row must have as many cells as the head.
    std::vector<size_t> width(head.size());
    for (size_t c = 0; c < head.size(); ++c) {
        width[c] = head[c].size();
        for (const auto& r : rows) {
            width[c] = std::max(width[c], r[c].size());
        }
    }
    std::string out;
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            // No cell is longer than its column's width, so this unsigned subtraction cannot wrap.
            // Names are padded on the right and numbers on the left, which lines up their last
            // digits.
            const std::string pad(width[c] - cells[c].size(), ' ');
            out += c == 0 ? cells[c] + pad : "  " + pad + cells[c];
        }
        out += '\n';
    };
    line(head);
    for (const auto& r : rows) {
        line(r);
    }
    return out;
}

} // namespace Tovik::Sim
