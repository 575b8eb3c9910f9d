/*
 * Decides when an interstitial may show, which path a rewarded ad takes, and which events a shown
 * ad pushes. The instance's whole state is the time of the last cool-down restart, and callers
 * pass in every clock reading. The Step methods only choose; the On...Shown methods record the
 * result and must follow a successful show.
 */
#include "services/AdPacing.h"

#include "services/EventCountModule.h"

#include <string>

namespace Tovik {

namespace {
// The power of ten milestones of c are counted in: 10 below 100, 100 below 1000, ...
int MilestoneStep(int c) {
    // 250 gives 25 at p = 10 and 2 at p = 100, so the step is 100. Nine rounds stop p at
    // 1,000,000,000, the largest power of ten that fits a 32-bit int.
    int p = 1;
    for (int k = 0; k < 9; ++k) {
        p *= 10;
        if (c / p <= 9) {
            break;
        }
    }
    return p;
}
} // namespace

bool AdPacing::IsCoolDownOver(float timeCondition, float now) const {
    return lastFullAdsTime < 0 || timeCondition <= now - lastFullAdsTime;
}

AdPacing::InterstitialStep AdPacing::StepWithTime(bool isNoAds, float timeCondition, float now) const {
    if (isNoAds) {
        return InterstitialStep::Suppressed;
    }
    return IsCoolDownOver(timeCondition, now) ? InterstitialStep::Show : InterstitialStep::CoolingDown;
}

AdPacing::RewardStep AdPacing::StepReward(bool isNoAdsReward, bool isRewardLoaded, bool isInterFallbackForReward) {
    if (isNoAdsReward) {
        return RewardStep::GrantWithoutAd;
    }
    if (isRewardLoaded) {
        return RewardStep::Show;
    }
    return isInterFallbackForReward ? RewardStep::InterstitialFallback : RewardStep::Skip;
}

void AdPacing::OnInterstitialShown(float now, EventCountModule& counts, const Push& push) {
    push("show_full_ad");
    lastFullAdsTime = now;
    // Read after the push, because the push is what raises the count: the tenth ad sees 10 and
    // adds "inter_10".
    int count = counts.GetCount("show_full_ad");
    if (IsInterMilestone(count)) {
        push("inter_" + std::to_string(count));
    }
}

void AdPacing::OnRewardShown(float now, bool isResetInterCD, EventCountModule& counts, const Push& push) {
    if (isResetInterCD) {
        lastFullAdsTime = now;
    }
    push("show_reward_ad");
    int count = counts.GetCount("show_reward_ad");
    if (IsRewardMilestone(count)) {
        push("reward_" + std::to_string(count));
    }
}

int AdPacing::GetMilestone(int number) {
    int p = 10;
    for (int k = 0; k < 9 && number / p >= 10; ++k) {
        p *= 10;
    }
    return p;
}

bool AdPacing::IsInterMilestone(int count) {
    if (count < 1) {
        return false;
    }
    int p = MilestoneStep(count);
    // Integer division drops the lower digits: 250 becomes 200 and fails, 300 stays 300 and
    // passes, and 7 becomes 0 and fails.
    return count == (count / p) * p;
}

bool AdPacing::IsRewardMilestone(int count) {
    if (count < 1) {
        return false;
    }
    // Half the step doubles the milestones: 150 has step 100 and divides by 50, while 105 does
    // not.
    return count % (MilestoneStep(count) / 2) == 0;
}

} // namespace Tovik
