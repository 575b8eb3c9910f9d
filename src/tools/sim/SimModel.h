#pragma once
// The player and ad-supply model of a simulation, read from a small JSON file (the README
// describes the format; the default ships as assets/config/sim-model.json). Read-only once
// loaded, so any number of threads may share one.
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik::Sim {

class SimRandom;

// A bad model, timeline or counts file: the message names the file and the field or line.
class SimError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Distribution {
    enum class Kind { Constant, Uniform, Normal, LogNormal, Choice };
    Kind kind = Kind::Constant;
    double a = 0; // value, min, mean or median
    double b = 0; // max, standard deviation or sigma
    double min = 0;
    double max = 0;
    std::vector<double> values;  // choice
    std::vector<double> weights; // choice, same length, positive sum

    double Draw(SimRandom& random) const;
    // Rounded to the nearest whole number, then held to [min, max] (min at least `floor`).
    int64_t DrawWhole(SimRandom& random, int64_t floor) const;
};

struct AdSourceModel {
    std::string name;
    double fill = 0; // chance that one load fills
    double ecpm = 0; // revenue per thousand impressions, in currency units
    // Revenue of one impression in micro-units of the currency.
    int64_t MicrosPerImpression() const;
};

struct PlacementModel {
    // Loading walks the waterfall (the eCPM module's eCPM mode); otherwise the default source loads.
    bool ecpmMode = false;
    int64_t seconds = 5;     // how long an ad shows before it reports its outcome
    int64_t loadSeconds = 1; // how long a load takes to report
    AdSourceModel defaultSource;
    std::vector<AdSourceModel> waterfall; // highest priority first
};

struct SimModel {
    std::vector<double> retention; // chance a player plays on day k; the last value holds on
    Distribution sessionsPerDay;
    Distribution sessionSeconds;
    Distribution levelSeconds;
    Distribution winRate; // drawn once per player
    double rewardedAfterWin = 0;
    double rewardedAfterLoss = 0;
    bool rewardedResetsCoolDown = true;
    float timeDelayFullAds = 30;
    std::map<std::string, float, std::less<>> variantDelay; // variant name -> its cool-down
    int firstHour = 8; // sessions of a day start between these hours
    int lastHour = 22;
    PlacementModel interstitial;
    PlacementModel rewarded;

    double RetentionOn(int day) const;
    float DelayFor(std::string_view variant) const;

    // Throws SimError naming the file and the field.
    static SimModel Load(const std::filesystem::path& file);
    static SimModel Parse(std::string_view json, const std::string& name);
};

// A 64-bit FNV-1a hash of a file's bytes, naming the inputs of a run in its counts.
uint64_t HashBytes(std::string_view bytes);

} // namespace Tovik::Sim
