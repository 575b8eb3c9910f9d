#pragma once
// One simulated player: the framework's own pacing (AdPacing), A/B draw (AnalyticABTestModule),
// counters (EventCountModule, RetentionModule) and eCPM waterfall steps (EcpmAdsModule) run over
// the player's own store, clock and random stream, on a manual clock that steps one second at a
// time through each session. Within a second: ad outcomes first (the dispatcher), then the
// player's action, then the timed loops (the hub's 3-second load round, the waterfall's
// 2.5-second steps, the minute's time answer). Context-free: any thread may run a player; one
// player is not thread-safe.
#include "services/EventCountModule.h"
#include "services/ads/EcpmAdsModule.h"
#include "tools/sim/SimAdSource.h"
#include "tools/sim/SimCounts.h"
#include "tools/sim/SimModel.h"
#include "tools/sim/SimRandom.h"
#include "tools/sim/SimStore.h"
#include "tools/sim/SimTimeServer.h"
#include "tools/sim/SimTimeline.h"

#include <memory>
#include <span>
#include <vector>

struct ABTestConfig;

namespace Tovik {
class AdPacing;
class RetentionModule;
} // namespace Tovik

namespace Tovik::Sim {

// What every player of a run shares, read-only.
struct SimSetup {
    const SimModel* model = nullptr;
    const std::vector<ABTestConfig>* tests = nullptr;
    int bundleVersion = 0;
    bool isNoAds = false; // the services configuration's IsNoAds
    uint64_t seed = 0;
    int days = 0;
};

class SimPlayer {
public:
    // streamIndex fixes the player's random stream together with the run's seed.
    SimPlayer(const SimSetup& setup, uint64_t streamIndex);
    SimPlayer(const SimPlayer&) = delete;
    SimPlayer& operator=(const SimPlayer&) = delete;

    // Plays the model's days: who comes back, how often, how long, each level's length and outcome.
    void PlayModel();
    // Plays recorded sessions; the model then supplies only the ads.
    void PlayTimeline(const TimelinePlayer& timeline);

    // The row of the player's A/B variant (SimCounts::RowOf), known after the first session.
    size_t Row() const { return m_Row; }
    const Tally& GetTally() const { return m_Tally; }

private:
    struct Action {
        enum class Kind { Win, Lose, Rewarded };
        int64_t at = 0; // seconds since the launch
        Kind kind = Kind::Win;
    };
    struct Placement {
        const PlacementModel* model = nullptr;
        AdsEnum type = AdsEnum::INTERSTITIAL;
        std::shared_ptr<SimAdSource> defaultSource;
        EcpmAdsModule::SourceList waterfall;
    };
    struct Session;

    void RunSession(int day, int64_t startSecond, int64_t length, std::span<const Action> script, bool generative);
    void StartUp();
    void Push(std::string_view eventName);
    SimAdSource& ShowSource(Placement& placement);
    bool IsLoaded(Placement& placement);
    void EndLevel(Session& s, bool win);
    void AskReward(Session& s, bool thenEndOfLevel);
    void EndOfLevelStep(Session& s);
    void CloseAd(Session& s);
    void LoadRound(Session& s);
    void RunWalk(Session& s);
    void AnswerTime(Session& s, int day, int64_t startSecond);

    const SimSetup& m_Setup;
    const SimModel& m_Model;
    SimRandom m_Random;
    SimStore m_Store;
    SimTimeServer m_Clock;
    EventCountModule m_Counts{m_Store};
    int64_t m_Now = 0; // seconds since the current launch
    Placement m_Inter;
    Placement m_Reward;
    std::vector<SimAdSource*> m_Sources;
    std::function<void(std::string_view)> m_PushFn;
    bool m_Placed = false;
    size_t m_Row = 0;
    float m_Delay = 0;
    double m_WinRate = 0;
    std::vector<bool> m_DaySeen;
    int m_LastCountDate = 0;
    Tally m_Tally;
};

} // namespace Tovik::Sim
