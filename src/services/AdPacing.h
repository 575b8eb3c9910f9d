#pragma once
// The hub's ad pacing rules without the hub: the interstitial cool-down, which step a show
// request takes, and what a successful ad counts and pushes. Times are real-time seconds the
// caller reads from its own clock, so the hub (on the engine's clock) and the what-if simulator
// (one instance per simulated player, on its own thread) run the same decisions.
// No engine state; one instance is not thread-safe.
#include <functional>
#include <string_view>

namespace Tovik {

class EventCountModule;

class AdPacing {
public:
    enum class InterstitialStep { Suppressed, CoolingDown, Show };
    enum class RewardStep { GrantWithoutAd, Show, InterstitialFallback, Skip };
    // Pushes one analytics event by name with value 1 (the hub's push, which also counts it).
    using Push = std::function<void(std::string_view eventName)>;

    // Negative until the first successful interstitial or reset of this run.
    float LastFullAdsTime() const { return lastFullAdsTime; }
    // No interstitial yet, or at least timeCondition seconds since the last one.
    bool IsCoolDownOver(float timeCondition, float now) const;
    // The step of an interstitial under the cool-down; isNoAds is either no-ads switch.
    InterstitialStep StepWithTime(bool isNoAds, float timeCondition, float now) const;
    // The step of a rewarded ad; isNoAdsReward covers every reason to grant without an ad.
    static RewardStep StepReward(bool isNoAdsReward, bool isRewardLoaded, bool isInterFallbackForReward);
    void Restart(float now) { lastFullAdsTime = now; }

    // A successful interstitial: pushes "show_full_ad", restarts the cool-down, and pushes
    // "inter_" + the count when the count is a milestone.
    void OnInterstitialShown(float now, EventCountModule& counts, const Push& push);
    // A successful rewarded ad: restarts the cool-down when asked, pushes "show_reward_ad", and
    // "reward_" + the count when the count is a milestone.
    void OnRewardShown(float now, bool isResetInterCD, EventCountModule& counts, const Push& push);

    // 10 below 100, 100 below 1000, ...
    static int GetMilestone(int number);
    // 10, 20, ... 90, 100, 200, ...
    static bool IsInterMilestone(int count);
    // 5, 10, ... 95, 100, 150, ...
    static bool IsRewardMilestone(int count);

private:
    float lastFullAdsTime = -1;
};

} // namespace Tovik
