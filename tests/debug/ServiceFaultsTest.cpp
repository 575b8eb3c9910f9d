// The debug menu's "Services" switches: each writes one log line, and the local stand-ins behave
// accordingly until it is switched back.
#include "services/ServiceFaults.h"
#include "common/FrameworkHost.h"
#include "debug/CheatCode.h"
#include "debug/ServiceFaultEntries.h"
#include "engine/scene/GameObject.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/scene/World.h"
#include "services/ads/AdsMock.h"
#include "services/analytics/SocialSdk.h"
#include "services/consent/IConsentService.h"
#include "services/online/FaultyServices.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace _TovikModules;
using Tovik::ServiceFaults;

namespace {

// A time source that answers at once and stands still, so a difference from now is exactly the
// skew that the wrapper adds.
struct FixedTime final : Tovik::ITimeServer {
    Tovik::DateTime now{Tovik::DateTime::UNIX_EPOCH_TICKS, Tovik::DateTimeKind::Utc};
    void SetCheckType(Tovik::TimeCheckType) override {}
    void RequestTimeAuto(float, std::function<void(bool)> callback) override { callback(true); }
    void RequestTimeNow(std::function<void(bool)> callback) override { callback(true); }
    bool IsHaveTimeNow() const override { return true; }
    Tovik::DateTime GetTimeNowToLocal() const override { return now; }
    Tovik::DateTime GetTimeNow() const override { return now; }
    void SetServerURL(const std::string&) override {}
};

// Answers that it knows nothing, so a country seen through the wrapper can come only from the
// fault switch.
struct NoLocation final : Tovik::IUserLocation {
    void RequestInfo(std::function<void(bool)> callback) override { callback(false); }
    std::string GetAddressInfo() const override { return {}; }
    std::string GetCountryName() const override { return {}; }
    std::string GetCountryCode() const override { return {}; }
    std::string GetRegion() const override { return {}; }
    bool IsRegionGDPR() const override { return false; }
    bool IsHasInfo() const override { return false; }
};

class ServiceFaultsTest : public ::testing::Test {
protected:
    TestSupport::FrameworkHost host;
    // Needs host's world, so it has to stay declared after host.
    CheatCode& menu = Engine::World::Get().CreateGameObject("CheatCode").AddComponent<CheatCode>();

    ServiceFaultsTest() { AddServiceFaultEntries(menu); }

    int FaultLines() const {
        const auto messages = host.Messages();
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.starts_with("Services fault");
        }));
    }
    // Presses the entry whose label starts with `prefix`, with `input` typed first when given.
    void Press(std::string_view prefix, std::optional<std::string> input = std::nullopt) {
        // Takes the first match and returns right after running it. Prefixes that carry the state,
        // such as "Ads never fill: Off", also check that the switch stands where the test expects,
        // since a press relabels it.
        for (const auto& entry : menu.Entries()) {
            if (entry->buttonText.starts_with(prefix)) {
                if (input) {
                    entry->inputParams.at(0)->value = *input;
                }
                const int before = FaultLines();
                entry->action(*entry);
                // Holds each press to exactly one new fault line, so a switch that logs twice or
                // not at all fails here.
                EXPECT_EQ(FaultLines(), before + 1) << prefix;
                return;
            }
        }
        ADD_FAILURE() << "no entry " << prefix;
    }
    // Runs the call, then the main thread's queue, so a result delivered directly or through the
    // dispatcher is caught. If no callback came, a failed result stands in; a false isSuccess can
    // therefore also mean that nothing answered.
    Tovik::AdsEventArgs Outcome(const std::function<void(Tovik::AdsCallback)>& call) {
        std::optional<Tovik::AdsEventArgs> got;
        call([&](const Tovik::AdsEventArgs& e) { got = e; });
        Engine::MainThreadDispatcher::ExecutePending();
        return got.value_or(Tovik::AdsEventArgs(false, "none"));
    }
};

TEST_F(ServiceFaultsTest, AdsNeverFillFillLateOrFailToShowUntilSwitchedBack) {
    Tovik::AdsMock ads(true);
    const auto load = [&](Tovik::AdsCallback cb) {
        ads.Load(Tovik::AdsEnum::INTERSTITIAL, std::move(cb));
    };
    const auto show = [&](Tovik::AdsCallback cb) {
        ads.Show(Tovik::AdsEnum::INTERSTITIAL, std::move(cb));
    };
    EXPECT_TRUE(Outcome(load).isSuccess);

    Press("Services/Ads never fill: Off");
    EXPECT_TRUE(menu.GetCheatCodeParam("Services/Ads never fill: On"));
    host.Step(30); // a fault lasts
    EXPECT_FALSE(Outcome(load).isSuccess);
    EXPECT_FALSE(ads.IsLoaded(Tovik::AdsEnum::INTERSTITIAL));
    Press("Services/Ads never fill: On");
    EXPECT_TRUE(Outcome(load).isSuccess);

    // The first load starts the wait and fails. At 1.9 seconds the ad is still not there; at 1.9 +
    // 0.2 = 2.1 the delay is over and a load succeeds.
    Press("Services/Ads fill after seconds", "2");
    EXPECT_FALSE(Outcome(load).isSuccess);
    host.AdvanceTime(1.9);
    EXPECT_FALSE(ads.IsLoaded(Tovik::AdsEnum::INTERSTITIAL));
    host.AdvanceTime(0.2);
    EXPECT_TRUE(Outcome(load).isSuccess);
    // A delay of 0 is the way back to normal filling, not a fault with no wait.
    Press("Services/Ads fill after seconds", "0");
    EXPECT_EQ(ServiceFaults::AdsFill(), ServiceFaults::AdFill::Normal);
    // A delay that is no number of seconds up to an hour changes nothing and says why.
    for (const char* bad : {"abc", "-1", "3601", "inf", ""}) {
        menu.GetCheatCodeParam("Services/Ads fill after seconds")->inputParams[0]->value = bad;
        auto entry = menu.GetCheatCodeParam("Services/Ads fill after seconds");
        entry->action(*entry);
        EXPECT_EQ(ServiceFaults::AdsFill(), ServiceFaults::AdFill::Normal) << bad;
    }
    EXPECT_TRUE(host.HasLog("Services fault: ads fill delay -1 refused: it must be 0 to 3600 seconds"));

    Press("Services/Ads fail to show: Off");
    EXPECT_FALSE(Outcome(show).isSuccess);
    Press("Services/Ads fail to show: On");
    // Success without a skip: the ad counts as watched to its end.
    const Tovik::AdsEventArgs watched = Outcome(show);
    EXPECT_TRUE(watched.isSuccess && !watched.isSkip);
}

TEST_F(ServiceFaultsTest, ConsentAskedAgainIgnoresTheStoredAcceptanceUntilGivenAgain) {
    Tovik::ConsentMock consent;
    consent.SetAcceptConsent();
    Press("Services/Consent required again: Off");
    EXPECT_FALSE(consent.IsHaveConsent());
    // Accepting again satisfies the fault while it is still switched on. Switching it off then
    // changes nothing, and the stored acceptance was not erased along the way.
    consent.SetAcceptConsent();
    EXPECT_TRUE(consent.IsHaveConsent());
    Press("Services/Consent required again: On");
    EXPECT_TRUE(consent.IsHaveConsent());
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey(Tovik::ConsentMock::IS_ACCEPT_CONSENT));
}

TEST_F(ServiceFaultsTest, TheAnalyticsSdkActsUninitialisedAndItsNextInitialisationFails) {
    // The SDK's state is static and would carry over between tests, hence the Reset here, before
    // the second half and at the end.
    Tovik::SocialSdk::Reset();
    Tovik::SocialSdk::SetInitDelay(std::chrono::milliseconds(0));
    bool done = false;
    Tovik::SocialSdk::Init(Tovik::SocialSdk::SettingsOptions(), [&] { done = true; });
    // The order matters: the worker has to finish before the main thread's queue is run, or the
    // completion callback might not be in it yet.
    Tovik::SocialSdk::WaitForInitWorker();
    Engine::MainThreadDispatcher::ExecutePending();
    ASSERT_TRUE(done);
    EXPECT_TRUE(Tovik::SocialSdk::IsInitialized());
    // On an SDK that is already up the fault just masks the state; switching it off brings the
    // initialised answer back.
    Press("Services/Analytics init fails: Off");
    EXPECT_FALSE(Tovik::SocialSdk::IsInitialized());
    Press("Services/Analytics init fails: On");
    EXPECT_TRUE(Tovik::SocialSdk::IsInitialized());

    Tovik::SocialSdk::Reset();
    Tovik::SocialSdk::SetInitDelay(std::chrono::milliseconds(0));
    Press("Services/Analytics init fails: Off");
    done = false;
    Tovik::SocialSdk::Init(Tovik::SocialSdk::SettingsOptions(), [&] { done = true; });
    Tovik::SocialSdk::WaitForInitWorker();
    Engine::MainThreadDispatcher::ExecutePending();
    // The callback reports that initialisation has ended, not that it worked.
    EXPECT_TRUE(done);
    Press("Services/Analytics init fails: On");
    EXPECT_FALSE(Tovik::SocialSdk::IsInitialized()); // that initialisation did fail
    Tovik::SocialSdk::Reset();
}

TEST_F(ServiceFaultsTest, ServerTimeUnreachableOrSkewedAndTheLocationAChosenCountry) {
    auto fixed = std::make_unique<FixedTime>();
    const Tovik::DateTime real = fixed->now;
    Tovik::FaultyTimeServer time(std::move(fixed));
    std::vector<bool> answers;
    Press("Services/Server time unreachable: Off");
    // The wrapped source would answer true, so the false recorded here comes from the fault.
    time.RequestTimeNow([&](bool ok) { answers.push_back(ok); });
    EXPECT_FALSE(time.IsHaveTimeNow());
    Press("Services/Server time unreachable: On");
    time.RequestTimeNow([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(time.IsHaveTimeNow());

    Press("Services/Server time skew hours", "-5");
    EXPECT_EQ(time.GetTimeNow() - real, -std::chrono::hours(5));
    Press("Services/Server time skew hours", "0");
    EXPECT_EQ(time.GetTimeNow(), real);
    auto skew = menu.GetCheatCodeParam("Services/Server time skew hours");
    // Not a usable number of hours: the entry refuses it and the skew stays at the 0 set before.
    skew->inputParams[0]->value = "1e9";
    skew->action(*skew);
    EXPECT_EQ(time.GetTimeNow(), real);

    Tovik::FaultyUserLocation location(std::make_unique<NoLocation>());
    // Lower case is accepted and the code is kept as "DE". The name, the region and the GDPR
    // answer follow from the code alone, and the request succeeds although NoLocation itself
    // reports failure.
    Press("Services/Location country", "de");
    bool answered = false;
    location.RequestInfo([&](bool ok) { answered = ok; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(location.GetCountryCode(), "DE");
    EXPECT_EQ(location.GetCountryName(), "germany");
    EXPECT_TRUE(location.IsRegionGDPR());
    Press("Services/Location country", "jp");
    EXPECT_EQ(location.GetRegion(), "asia");
    EXPECT_FALSE(location.IsRegionGDPR());
    auto country = menu.GetCheatCodeParam("Services/Location country");
    // A digit makes this no country code, so the earlier "JP" stays in force.
    country->inputParams[0]->value = "D3";
    country->action(*country);
    EXPECT_EQ(location.GetCountryCode(), "JP");
    // An empty text switches the fault off, and NoLocation's own answers show through again.
    Press("Services/Location country", "");
    EXPECT_FALSE(location.IsHasInfo());
    EXPECT_EQ(location.GetCountryCode(), "");
}

TEST(ServiceFaultsLifetimeTest, NothingCarriesOverToTheNextRun) {
    {
        // The inner scope ends this host's run before the next one is created. The faults are
        // static, so without a reset between hosts the values set here would still be in place
        // below.
        TestSupport::FrameworkHost host;
        ServiceFaults::SetAdsNeverFill(true);
        ServiceFaults::SetLocationCountry("us");
    }
    TestSupport::FrameworkHost host;
    EXPECT_EQ(ServiceFaults::AdsFill(), ServiceFaults::AdFill::Normal);
    EXPECT_EQ(ServiceFaults::LocationCountry(), "");
}

} // namespace
