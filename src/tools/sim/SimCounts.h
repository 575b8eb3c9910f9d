#pragma once
// The integer sums of a simulation, one row per A/B variant: kept as whole numbers (revenue in
// micro-units) so slices of players add up, in any order, to exactly the sums of one run. Writes
// the raw counts of a shard, reads them back, and writes the summary table and CSV.
// A value type; not shared between threads.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ABTestConfig;

namespace Tovik::Sim {

enum class Counter : size_t {
    Players,
    Sessions,
    PlayerDays, // calendar dates with a session, as the retention counter "Dx" ends per player
    Levels,
    LevelsWithAd, // levels whose end-of-level step showed an interstitial
    Interstitials,
    Rewarded,
    RewardedAsked,
    InterMilestones,  // "inter_" events pushed
    RewardMilestones, // "reward_" events pushed
    RevenueInterMicros,
    RevenueRewardMicros,
    Count
};

struct Tally {
    std::array<int64_t, static_cast<size_t>(Counter::Count)> counters{};
    std::vector<int64_t> dayPlayers; // [k]: players whose day counter "Dy" reached k + 1

    int64_t& operator[](Counter c) { return counters[static_cast<size_t>(c)]; }
    int64_t operator[](Counter c) const { return counters[static_cast<size_t>(c)]; }
    void Add(const Tally& other);
};

struct RowKey {
    std::string test;
    std::string variant;
    bool operator==(const RowKey&) const = default;
};

// What a run was made of; two slices merge only when all but the shard agree.
struct RunIdentity {
    int64_t players = 0;
    int days = 0;
    uint64_t seed = 0;
    uint64_t model = 0;
    uint64_t config = 0;
    uint64_t timeline = 0; // 0: players from the model
    int shard = 1;
    int shards = 1;
    bool SameRun(const RunIdentity& other) const;
    std::string Text() const;
};

class SimCounts {
public:
    SimCounts(std::vector<RowKey> rows, int days);

    // Every variant of every test, in configuration order, then the row of players in no test.
    static std::vector<RowKey> RowsFor(const std::vector<ABTestConfig>& tests);
    // The row of a variant, or of no test when test is negative.
    static size_t RowOf(const std::vector<ABTestConfig>& tests, int test, int variant);

    Tally& Row(size_t index) { return m_Rows[index]; }
    const Tally& Row(size_t index) const { return m_Rows[index]; }
    size_t RowCount() const { return m_Rows.size(); }
    const RowKey& Key(size_t index) const { return m_Keys[index]; }
    int Days() const { return m_Days; }
    void Add(const SimCounts& other);
    // The rows the summary shows: the row of no test only when it holds players.
    std::vector<size_t> ShownRows() const;

    std::string RawCsv(const RunIdentity& identity) const;
    // Throws SimError naming the file and the line.
    static SimCounts ParseRaw(std::string_view text, const std::string& name, RunIdentity& identity);

    std::string SummaryCsv() const;
    std::string Table() const;

private:
    std::vector<RowKey> m_Keys;
    std::vector<Tally> m_Rows;
    int m_Days;
};

// a / b with four decimals, from the integers alone.
std::string Ratio(int64_t a, int64_t b);
// Micro-units as currency with two decimals (truncated).
std::string Money(int64_t micros);

} // namespace Tovik::Sim
