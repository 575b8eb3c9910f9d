#pragma once
// Turns the user's A/B variants into game tuning: at start it picks the current test (the last
// one the user holds a value for, or the one a tester forced), applies its variant through the
// game's hook tables, and offers two debug-menu entries to switch the test and the variant.
// Main thread only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"
#include "services/abtest/ABTestDate.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik {

class IAnalyticABTestService;

class ABTestController : public _BaseBehaviour,
                         public IController,
                         public IEventListener,
                         public IEventAwake,
                         public IEventStart {
public:
    static constexpr std::string_view FORCE_SET_AB_KEY = "ForceSetAB";
    static constexpr std::string_view NO_FORCE_SET = "No Force Set";
    static constexpr std::string_view AB_TEST_CONFIG_LABEL = "AB Test Config";
    static constexpr std::string_view AB_TEST_VERSION_LABEL = "AB Test Version";
    static constexpr float TIME_DELAY_FULL_ADS = 30.0f;

    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view, const EventParam&) override {}
    void BehaviourAwake() override {}
    void BehaviourStart() override;

    void ApplyAbTest(int abIndex);
    // The index of the user's current test: the last one forced by a tester, else the last one
    // the user holds a value for; -1 when none.
    static int ChooseCurrentTest(const std::vector<ABTestConfig>& tests, const IAnalyticABTestService* service,
                                 std::string_view forced);

    // The game's hook tables; this game supplies empty ones.
    virtual std::vector<std::function<void()>> GetListResultAction() { return {}; }
    virtual std::vector<std::function<void(int)>> GetListUpdateAbAction() { return {}; }
    virtual ABOverrideTable GetDictOverrideResult() { return {}; }

    // Ready actions a game may enter in its tables.
    void ResultAbFullAds();
    void UpdateAbFullAds(int abValue);
    void ResultAllAbTest();

private:
    void SetDelayFullAds(float seconds);
    void AddConfigEntry(const std::vector<ABTestConfig>& tests, int current);
    void RefreshVersionEntry(int abIndex, const ABTestConfig& test, int variant);
};

} // namespace Tovik
