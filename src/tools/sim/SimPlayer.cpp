/*
 * Plays one simulated player second by second and sums what happened into a Tally. PlayModel makes
 * up sessions from the model and PlayTimeline takes them from recorded events; both feed
 * RunSession, which starts the services and then drives levels, ads and loading on one clock. The
 * store, the counters and the tally carry over between sessions, while a Session and its pacing
 * last for one launch. Random choices share m_Random, so a draw added, removed or moved changes
 * the results that follow for the same seed.
 */
#include "tools/sim/SimPlayer.h"

#include "services/AdPacing.h"
#include "services/RetentionModule.h"
#include "services/ServicesController.h"
#include "services/abtest/ABTestConfig.h"
#include "services/abtest/ABTestController.h"
#include "services/abtest/AnalyticABTestModule.h"

#include <algorithm>

namespace Tovik::Sim {

namespace {
// Install day 0 of every simulated player: a fixed date, so runs repeat on any machine.
const DateTime INSTALL_DATE(2024, 1, 1);
} // namespace

// The state of one launch: the framework's modules that live in memory only start afresh.
struct SimPlayer::Session {
    Session(IDataService& store, ITimeServer& clock) : retention(store, clock) {}

    RetentionModule retention;
    AdPacing pacing;
    int64_t t = 0;
    // The eCPM module's one load walk, for whichever placement asked last.
    Placement* walk = nullptr;
    size_t walkIndex = 0;
    double walkResumeAt = 0;
    // The ad on screen, whose outcome comes at closesAt.
    enum class Ad { None, Interstitial, Rewarded } ad = Ad::None;
    int64_t closesAt = 0;
    bool adShown = false;
    int64_t adMicros = 0;
    bool endLevelAfterReward = false;
    int64_t nextLevelEnd = -1; // the model's players: when the current level ends
    int64_t lastTimeRequest = -1;
    bool generative = false;
};

SimPlayer::SimPlayer(const SimSetup& setup, uint64_t streamIndex)
    : m_Setup(setup), m_Model(*setup.model), m_Random(setup.seed, streamIndex) {
    auto build = [&](Placement& p, const PlacementModel& model, AdsEnum type) {
        p.model = &model;
        p.type = type;
        p.defaultSource = std::make_shared<SimAdSource>(type, model.defaultSource, model.loadSeconds, m_Now, m_Random);
        // m_Sources holds plain pointers for the per-second loop. The placements own the sources,
        // so a source must not be replaced there while the player lives.
        m_Sources.push_back(p.defaultSource.get());
        for (const AdSourceModel& source : model.waterfall) {
            auto s = std::make_shared<SimAdSource>(type, source, model.loadSeconds, m_Now, m_Random);
            m_Sources.push_back(s.get());
            p.waterfall.push_back(std::move(s));
        }
    };
    build(m_Inter, m_Model.interstitial, AdsEnum::INTERSTITIAL);
    build(m_Reward, m_Model.rewarded, AdsEnum::REWARD);
    m_PushFn = [this](std::string_view name) { Push(name); };
    m_DaySeen.assign(static_cast<size_t>(setup.days), false);
    m_Tally.dayPlayers.assign(static_cast<size_t>(setup.days), 0);
    m_Tally[Counter::Players] = 1;
    m_Delay = m_Model.timeDelayFullAds;
    m_WinRate = std::clamp(m_Model.winRate.Draw(m_Random), 0.0, 1.0);
}

// Cuts the daily window into equal slots, one per session, and starts each session at a random
// point in its slot. Hours 8 to 22 make a window of 50400 seconds; 3 sessions get slots of 16800,
// and a session of 600 leaves 16200 of slack.
void SimPlayer::PlayModel() {
    const int64_t window = int64_t{m_Model.lastHour - m_Model.firstHour} * 3600;
    for (int day = 0; day < m_Setup.days; ++day) {
        if (day > 0 && !m_Random.Chance(m_Model.RetentionOn(day))) {
            continue;
        }
        // Capping at window / 2 keeps a slot at least 2 seconds long, enough for a session to
        // reach t = 1, where RunSession first answers the time.
        const int64_t sessions = std::min(m_Model.sessionsPerDay.DrawWhole(m_Random, 1), window / 2);
        const int64_t slot = window / sessions;
        for (int64_t i = 0; i < sessions; ++i) {
            const int64_t length = std::min(m_Model.sessionSeconds.DrawWhole(m_Random, 2), slot);
            const int64_t slack = slot - length;
            const int64_t start = int64_t{m_Model.firstHour} * 3600 + i * slot +
                                  (slack > 0 ? m_Random.Range(0, static_cast<int>(std::min<int64_t>(slack + 1, INT32_MAX))) : 0);
            RunSession(day, start, length, {}, true);
        }
    }
    m_Tally[Counter::PlayerDays] = m_LastCountDate;
}

// Expects a Start before any other event, and times that do not go backwards, as RunSession takes
// the script in order. Actions gather until End plays them as one session; a Start without an End
// is dropped when the next Start clears the script.
void SimPlayer::PlayTimeline(const TimelinePlayer& timeline) {
    std::vector<Action> script;
    const TimelineEvent* start = nullptr;
    for (const TimelineEvent& e : timeline.events) {
        if (e.kind == TimelineEvent::Kind::Start) {
            start = &e;
            script.clear();
            continue;
        }
        // Seconds since the launch, across midnight too: a Start on day 0 at second 86390 and a
        // Win on day 1 at second 5 give 86400 + 5 - 86390 = 15.
        const int64_t at = int64_t{e.day - start->day} * 86400 + e.second - start->second;
        switch (e.kind) {
        case TimelineEvent::Kind::Win:
            script.push_back({at, Action::Kind::Win});
            break;
        case TimelineEvent::Kind::Lose:
            script.push_back({at, Action::Kind::Lose});
            break;
        case TimelineEvent::Kind::Rewarded:
            script.push_back({at, Action::Kind::Rewarded});
            break;
        case TimelineEvent::Kind::End:
            if (start->day < m_Setup.days) {
                RunSession(start->day, start->second, at, script, false);
            }
            break;
        case TimelineEvent::Kind::Start:
            break;
        }
    }
    m_Tally[Counter::PlayerDays] = m_LastCountDate;
}

// Runs at each launch. The flag in m_Store makes only the first one count as a new install, while
// SetUpTest is called for the tests every time.
void SimPlayer::StartUp() {
    // The hub's service start-up: the first-run flag, then every configured test handed to the A/B service.
    const bool isNewInstall = m_Store.GetBool(ServicesController::SERVICE_FIRST_TIME, true);
    if (isNewInstall) {
        m_Store.SetBool(ServicesController::SERVICE_FIRST_TIME, false);
    }
    const std::vector<ABTestConfig>& tests = *m_Setup.tests;
    AnalyticABTestModule ab(m_Store, &m_Random);
    for (const ABTestConfig& test : tests) {
        // The hub's report of a draw pushes the test's name.
        ab.SetUpTest(test, m_Setup.bundleVersion, isNewInstall, [&](const std::string&) { Push(test.KeyName); });
    }
    // The row and the delay are settled at the first launch and then kept, so the player's whole
    // tally belongs to one row.
    if (m_Placed) {
        return;
    }
    m_Placed = true;
    const int current = ABTestController::ChooseCurrentTest(tests, &ab, ABTestController::NO_FORCE_SET);
    if (current < 0) {
        m_Row = SimCounts::RowOf(tests, -1, -1);
        return;
    }
    const ABTestConfig& test = tests[static_cast<size_t>(current)];
    const int variant = ab.GetValue(test.KeyName, 0);
    m_Row = SimCounts::RowOf(tests, current, variant);
    // With a variant outside the list, m_Delay stays at the model's general delay from the
    // constructor.
    if (variant >= 0 && static_cast<size_t>(variant) < test.ListEventsAB.size()) {
        m_Delay = m_Model.DelayFor(test.ListEventsAB[static_cast<size_t>(variant)]);
    }
}

void SimPlayer::Push(std::string_view eventName) {
    // The hub counts every push before any sink sees it; the sinks themselves are not simulated.
    m_Counts.IncreaseCount(eventName);
    if (eventName.starts_with("inter_")) {
        ++m_Tally[Counter::InterMilestones];
    } else if (eventName.starts_with("reward_")) {
        ++m_Tally[Counter::RewardMilestones];
    }
}

// Steps from 0 to length inclusive. In the last second outcomes, ad closings and scripted actions
// still run, but loading and time answers do not. An ad due to close after length is not closed
// and adds nothing to the tally.
void SimPlayer::RunSession(int day, int64_t startSecond, int64_t length, std::span<const Action> script,
                           bool generative) {
    ++m_Tally[Counter::Sessions];
    m_Now = 0;
    for (SimAdSource* source : m_Sources) {
        source->Reset();
    }
    Session s(m_Store, m_Clock);
    s.generative = generative;
    StartUp();
    if (generative) {
        s.nextLevelEnd = m_Model.levelSeconds.DrawWhole(m_Random, 1);
    }
    size_t next = 0;
    for (int64_t t = 0; t <= length; ++t) {
        s.t = t;
        m_Now = t;
        // Outcomes reach the game on a later frame, before anything else of the frame runs.
        for (SimAdSource* source : m_Sources) {
            source->Deliver(t);
        }
        if (s.ad != Session::Ad::None && s.closesAt == t) {
            CloseAd(s);
        }
        if (generative) {
            // The time is matched exactly, so nextLevelEnd has to lie ahead whenever play goes on.
            // Each way out of EndLevel here leads to a new value, at once or when the ad closes.
            if (s.ad == Session::Ad::None && t == s.nextLevelEnd && t < length) {
                EndLevel(s, m_Random.Chance(m_WinRate));
            }
        } else {
            // Several actions can share a second. One whose time had already passed would not
            // match and would block those after it.
            for (; next < script.size() && script[next].at == t; ++next) {
                const Action& a = script[next];
                if (a.kind == Action::Kind::Rewarded) {
                    if (s.ad == Session::Ad::None) {
                        AskReward(s, false);
                    }
                } else {
                    EndLevel(s, a.kind == Action::Kind::Win);
                }
            }
        }
        if (t == length) {
            break;
        }
        // The timed loops, in the order they were started at launch.
        if (t % 3 == 0) {
            LoadRound(s);
        }
        if (s.walk && t >= s.walkResumeAt) {
            ++s.walkIndex;
            RunWalk(s);
        }
        // The first answer comes at second 1, then one every 60 seconds: 1, 61, 121.
        if (t >= 1 && (s.lastTimeRequest < 0 || t - s.lastTimeRequest >= 60)) {
            s.lastTimeRequest = t;
            AnswerTime(s, day, startSecond);
        }
    }
}

void SimPlayer::AnswerTime(Session& s, int day, int64_t startSecond) {
    // Day 2, start second 30000 and t = 1 give 172800 + 30000 + 1 = 202801 seconds after the
    // install date.
    const int64_t seconds = int64_t{day} * 86400 + startSecond + s.t;
    m_Clock.SetNow(INSTALL_DATE + DateTime::Ticks(seconds * DateTime::TICKS_PER_SECOND));
    s.retention.UpdateTimeNow();
    m_LastCountDate = s.retention.GetCountDate();
    const int dy = s.retention.GetCountDay();
    // Count days start at 1 and the arrays at 0. m_DaySeen lets a day count once per player,
    // however many answers fall on it, and days past the run's length are ignored.
    if (dy >= 1 && dy <= m_Setup.days && !m_DaySeen[static_cast<size_t>(dy - 1)]) {
        m_DaySeen[static_cast<size_t>(dy - 1)] = true;
        ++m_Tally.dayPlayers[static_cast<size_t>(dy - 1)];
    }
}

SimAdSource& SimPlayer::ShowSource(Placement& p) {
    if (!p.model->ecpmMode) {
        return *p.defaultSource;
    }
    // The cast holds because the constructor fills both the default and the waterfall with
    // SimAdSource objects.
    return static_cast<SimAdSource&>(EcpmAdsModule::ChooseBest(p.type, *p.defaultSource, p.waterfall));
}

bool SimPlayer::IsLoaded(Placement& p) {
    // In eCPM mode the best choice is loaded exactly when any source is.
    return ShowSource(p).IsLoaded(p.type);
}

void SimPlayer::EndLevel(Session& s, bool win) {
    ++m_Tally[Counter::Levels];
    // A level that ends while an ad is on screen has no end-of-level step of its own: one is running.
    if (s.ad != Session::Ad::None) {
        return;
    }
    if (s.generative && m_Random.Chance(win ? m_Model.rewardedAfterWin : m_Model.rewardedAfterLoss)) {
        AskReward(s, true);
        return;
    }
    EndOfLevelStep(s);
}

// Counts the request even if no ad can be shown. With thenEndOfLevel the end-of-level step still
// follows: at once when there is nothing to show, otherwise from CloseAd.
void SimPlayer::AskReward(Session& s, bool thenEndOfLevel) {
    ++m_Tally[Counter::RewardedAsked];
    const AdPacing::RewardStep step = AdPacing::StepReward(m_Setup.isNoAds, IsLoaded(m_Reward), false);
    if (step != AdPacing::RewardStep::Show) {
        if (thenEndOfLevel) {
            EndOfLevelStep(s);
        }
        return;
    }
    SimAdSource& source = ShowSource(m_Reward);
    s.ad = Session::Ad::Rewarded;
    s.adShown = source.TakeAd();
    // Kept now, because ShowSource may pick another source by the time the ad closes.
    s.adMicros = source.MicrosPerImpression();
    // A show that fails still takes one second. closesAt must lie after s.t, because the closing
    // check for this second has already run.
    s.closesAt = s.t + (s.adShown ? m_Model.rewarded.seconds : 1);
    s.endLevelAfterReward = thenEndOfLevel;
}

void SimPlayer::EndOfLevelStep(Session& s) {
    // The pacing is new at each launch and works in seconds since that launch, so its times do not
    // carry into the next session.
    if (s.pacing.StepWithTime(m_Setup.isNoAds, m_Delay, static_cast<float>(s.t)) == AdPacing::InterstitialStep::Show) {
        SimAdSource& source = ShowSource(m_Inter);
        s.ad = Session::Ad::Interstitial;
        s.adShown = source.TakeAd();
        s.adMicros = source.MicrosPerImpression();
        s.closesAt = s.t + (s.adShown ? m_Model.interstitial.seconds : 1);
        return;
    }
    if (s.generative) {
        // Without an ad the next level starts now. After an ad CloseAd sets this instead, so
        // screen time does not eat into the level.
        s.nextLevelEnd = s.t + m_Model.levelSeconds.DrawWhole(m_Random, 1);
    }
}

void SimPlayer::CloseAd(Session& s) {
    const Session::Ad ad = s.ad;
    // Cleared first, because EndOfLevelStep below may open an interstitial in this same second and
    // set s.ad again.
    s.ad = Session::Ad::None;
    const float now = static_cast<float>(s.t);
    if (ad == Session::Ad::Interstitial) {
        if (s.adShown) {
            s.pacing.OnInterstitialShown(now, m_Counts, m_PushFn);
            ++m_Tally[Counter::Interstitials];
            ++m_Tally[Counter::LevelsWithAd];
            m_Tally[Counter::RevenueInterMicros] += s.adMicros;
        }
        if (s.generative) {
            s.nextLevelEnd = s.t + m_Model.levelSeconds.DrawWhole(m_Random, 1);
        }
        return;
    }
    if (s.adShown) {
        // The pacing is told of the rewarded ad before EndOfLevelStep consults it, so a cool-down
        // reset can affect that decision.
        s.pacing.OnRewardShown(now, m_Model.rewardedResetsCoolDown, m_Counts, m_PushFn);
        ++m_Tally[Counter::Rewarded];
        m_Tally[Counter::RevenueRewardMicros] += s.adMicros;
    }
    if (s.endLevelAfterReward) {
        EndOfLevelStep(s);
    }
}

void SimPlayer::LoadRound(Session& s) {
    // The hub's loading loop: the interstitial, then the rewarded ad.
    for (Placement* p : {&m_Inter, &m_Reward}) {
        if (!p->model->ecpmMode) {
            p->defaultSource->Load(p->type, nullptr);
            continue;
        }
        // One walk for all placements: a new one replaces the one running.
        s.walk = p;
        s.walkIndex = 0;
        RunWalk(s);
    }
}

// Passes over skipped sources until one is to load, then returns with the walk still open and
// walkIndex on that source. Any other step, or the end of the list, closes the walk.
void SimPlayer::RunWalk(Session& s) {
    Placement& p = *s.walk;
    for (; s.walkIndex < p.waterfall.size(); ++s.walkIndex) {
        const EcpmAdsModule::WalkStep step = EcpmAdsModule::StepWalk(p.type, *p.defaultSource, p.waterfall, s.walkIndex);
        if (step.kind == EcpmAdsModule::WalkStep::Kind::Skip) {
            continue;
        }
        if (step.kind == EcpmAdsModule::WalkStep::Kind::Load) {
            p.waterfall[s.walkIndex]->Load(p.type, nullptr);
            s.walkResumeAt = static_cast<double>(s.t) + EcpmAdsModule::LOAD_STEP_SECONDS;
            return;
        }
        break;
    }
    // RunSession tests s.walk before walkResumeAt, so clearing it is enough to end the walk; the
    // old resume time can stay.
    s.walk = nullptr;
}

} // namespace Tovik::Sim
