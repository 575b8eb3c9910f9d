/*
 * Chooses one experiment from the hub's configuration and applies the player's variant of it to
 * the game. BehaviourStart picks the test, adds the test entry to the debug menu and calls
 * ApplyAbTest, which puts a new Game into the pool, checks the names, runs the hook actions and
 * raises APPLY_AB_TEST. Both menu entries store the tester's choice and come back through
 * ApplyAbTest. A test's position in abTestConfigs is the common key: the menu options, the dates
 * and the hook tables are all indexed by it.
 */
#include "services/abtest/ABTestController.h"

#include "data/Game.h"
#include "data/IDataService.h"
#include "framework/IDebugMenu.h"
#include "engine/core/Debug.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"
#include "services/abtest/IAnalyticABTestService.h"

#include <memory>

namespace Tovik {

using _TovikModules::IDebugMenu;
using _TovikModules::CheatCodeParam;

void ABTestController::LocateController() {
    Controllers::Add<ABTestController>(this);
}

void ABTestController::BehaviourStart() {
    auto hub = Services();
    if (!hub) {
        Engine::Debug::LogWarning(
            "ABTestController: the services hub is not registered; no AB test is applied");
        SetDelayFullAds(TIME_DELAY_FULL_ADS);
        return;
    }
    const std::vector<ABTestConfig>& tests = hub->Config().abTestConfigs;
    IDataService* secure = hub->DataSecure();
    // Without the secure store the placeholder is used, which forces nothing as long as no test
    // bears that name.
    const std::string forced = secure ? secure->GetString(FORCE_SET_AB_KEY, NO_FORCE_SET) : std::string(NO_FORCE_SET);
    const int current = ChooseCurrentTest(tests, hub->ABTest(), forced);
    if (current < 0) {
        Engine::Debug::LogError("No AB Test");
    } else {
        // The entry is added before the apply, so a tester can still switch to another test when
        // this one fails its checks.
        AddConfigEntry(tests, current);
        ApplyAbTest(current);
    }
    SetDelayFullAds(TIME_DELAY_FULL_ADS);
}

// Neither loop stops at a match, so the last one wins, and the forced pass runs second so that it
// overrides the first. With values held for tests 0 and 2 the result is 2; if the forced name is
// that of test 1, it is 1. An unknown forced name changes nothing, and a null service skips the
// first pass.
int ABTestController::ChooseCurrentTest(const std::vector<ABTestConfig>& tests, const IAnalyticABTestService* service,
                                        std::string_view forced) {
    int current = -1;
    for (int i = 0; i < static_cast<int>(tests.size()); ++i) {
        if (service && service->HasValue(tests[static_cast<size_t>(i)].KeyName)) {
            current = i;
        }
    }
    for (int i = 0; i < static_cast<int>(tests.size()); ++i) {
        if (tests[static_cast<size_t>(i)].KeyName == forced) {
            current = i;
        }
    }
    return current;
}

// All checks come before the first hook action. A test that fails one leaves the new Game record,
// but no action has run, the version entry is not refreshed and no event is raised.
void ABTestController::ApplyAbTest(int abIndex) {
    // Reset before any check: even a failed apply leaves a fresh record.
    Pool::Set<Tovik::Game>(std::make_shared<Tovik::Game>());

    auto hub = Services();
    if (!hub) {
        Engine::Debug::LogError("ApplyAbTest found no AB test");
        return;
    }
    const std::vector<ABTestConfig>& tests = hub->Config().abTestConfigs;
    if (abIndex < 0 || abIndex >= static_cast<int>(tests.size())) {
        Engine::Debug::LogError("ApplyAbTest found no AB test");
        return;
    }
    const ABTestConfig& test = tests[static_cast<size_t>(abIndex)];
    IAnalyticABTestService* service = hub->ABTest();
    // A player without a stored value, or a missing service, gets variant 0.
    const int v = service ? service->GetValue(test.KeyName, 0) : 0;
    // A forced or stored value may lie outside the variants, and a name may lack its number:
    // either is a configuration fault of that test, not a reason to stop the game.
    if (v < 0 || v >= static_cast<int>(test.ListEventsAB.size())) {
        Engine::Debug::LogError("ApplyAbTest " + test.KeyName + ": variant index " + std::to_string(v) +
                                " is not one of its " + std::to_string(test.ListEventsAB.size()) +
                                " variants");
        return;
    }
    const std::string& variantName = test.ListEventsAB[static_cast<size_t>(v)];

    std::vector<std::function<void()>> resultActions = GetListResultAction();
    std::vector<std::function<void(int)>> updateActions = GetListUpdateAbAction();
    const ABOverrideTable overrides = GetDictOverrideResult();

    std::vector<ABTestDate> dates;
    dates.reserve(tests.size());
    // Every test needs a date, because the current one is compared with all of them below; one
    // badly named test therefore stops the apply even when it is not the current one. The version
    // stays 0 except for the current test. The stored pointers refer to the hub's list and are
    // used within this call only.
    for (const ABTestConfig& config : tests) {
        std::optional<int> date = ABTestDate::TrailingNumber(config.KeyName);
        if (!date) {
            Engine::Debug::LogError("ApplyAbTest " + config.KeyName +
                                    ": the test name does not end in its date");
            return;
        }
        dates.push_back({&config, *date, 0});
    }
    // The version is the number after the variant name's last "v", and nothing else.
    std::optional<int> version;
    if (const size_t lastV = variantName.rfind('v'); lastV != std::string::npos) {
        const std::string tail = variantName.substr(lastV + 1);
        // TrailingNumber alone would accept too much: for a tail "b2" it would return 2. Requiring
        // digits throughout lets "v12" give 12 and refuses "vb2" and a bare "v".
        if (!tail.empty() && tail.find_first_not_of("0123456789") == std::string::npos) {
            version = ABTestDate::TrailingNumber(tail);
        }
    }
    if (!version) {
        Engine::Debug::LogError("ApplyAbTest " + test.KeyName + ": the variant name \"" + variantName +
                                "\" does not end in v and its version");
        return;
    }
    ABTestDate& cur = dates[static_cast<size_t>(abIndex)];
    cur.version = *version;

    // The update table is indexed with abIndex, so it must hold one entry per test. The result
    // table may be shorter, as its loop stops at the end of either list.
    if (updateActions.size() != tests.size()) {
        Engine::Debug::LogError("List Update AB Action Not Equal List AB Test");
        return;
    }
    // -1 means no override. The call's return value is not needed, since the date it writes
    // carries the same answer.
    int overrideDate = -1;
    cur.IsOverrideResult(overrides, overrideDate);
    // Result actions run first and the current test's update last, so the update has the final
    // word. Take dates 10, 20 and 30 with 20 current. Without an override, the result of 10 runs,
    // then the update of 20. With override date 30, all three results run and the update does not,
    // as 20 is less than 30.
    for (size_t i = 0; i < resultActions.size() && i < dates.size(); ++i) {
        if (dates[i].IsApplyResult(cur, overrideDate) && resultActions[i]) {
            resultActions[i]();
        }
    }
    if (cur.IsApplyUpdate(overrideDate) && updateActions[static_cast<size_t>(abIndex)]) {
        updateActions[static_cast<size_t>(abIndex)](v);
    }
    RefreshVersionEntry(abIndex, test, v);
    if (auto game = Game()) {
        game->abVersion = cur.version;
    }
    // Raised after the actions and abVersion, so listeners find the variant already applied.
    EventController::RaiseEvent(EventList::GamePlay::APPLY_AB_TEST);
}

void ABTestController::AddConfigEntry(const std::vector<ABTestConfig>& tests, int current) {
    IDebugMenu* menu = ModuleController::debugMenu();
    if (!menu) {
        Engine::Debug::LogWarning("ABTestController: no debug menu; the AB entries are not added");
        return;
    }
    auto options = std::make_shared<std::vector<std::string>>();
    for (const ABTestConfig& test : tests) {
        options->push_back(test.KeyName);
    }
    Engine::Ref<ABTestController> self(this);
    menu->AddCheatCodeButtonWithDropdown(
        std::string(AB_TEST_CONFIG_LABEL),
        [self](CheatCodeParam& entry) {
            ABTestController* controller = self.Get();
            auto hub = controller ? controller->Services() : Engine::Ref<ServicesController>();
            if (!hub) {
                return;
            }
            const std::vector<ABTestConfig>& list = hub->Config().abTestConfigs;
            const int picked = entry.dropdownParam.value;
            if (picked < 0 || picked >= static_cast<int>(list.size())) {
                return;
            }
            // Storing the name makes the choice last: BehaviourStart reads it back at the next
            // start. The test is applied now even without a secure store.
            if (IDataService* secure = hub->DataSecure()) {
                secure->SetString(FORCE_SET_AB_KEY, list[static_cast<size_t>(picked)].KeyName);
            }
            controller->ApplyAbTest(picked);
            controller->SetDelayFullAds(TIME_DELAY_FULL_ADS);
        },
        options, current);
}

// Finds the version entry or creates it, then fills it in. A new entry starts with no action and
// no options because the code below sets both, for new and existing entries alike.
void ABTestController::RefreshVersionEntry(int abIndex, const ABTestConfig& test, int variant) {
    IDebugMenu* menu = ModuleController::debugMenu();
    if (!menu) {
        return;
    }
    auto entry = menu->GetCheatCodeParam(AB_TEST_VERSION_LABEL);
    if (!entry) {
        menu->AddCheatCodeButtonWithDropdown(std::string(AB_TEST_VERSION_LABEL), nullptr,
                                             std::make_shared<std::vector<std::string>>(), 0);
        entry = menu->GetCheatCodeParam(AB_TEST_VERSION_LABEL);
        if (!entry) {
            return;
        }
    }
    // The menu gets its own copy of the variant names, not a reference into the configuration.
    entry->dropdownParam.options = std::make_shared<std::vector<std::string>>(test.ListEventsAB);
    entry->dropdownParam.value = variant;
    Engine::Ref<ABTestController> self(this);
    const std::string keyName = test.KeyName;
    // The action is replaced on every apply, so the entry acts on the test applied last. The key
    // name is captured by value because the reference to the test may not outlive this call.
    entry->action = [self, abIndex, keyName](CheatCodeParam& picked) {
        ABTestController* controller = self.Get();
        auto hub = controller ? controller->Services() : Engine::Ref<ServicesController>();
        if (!hub) {
            return;
        }
        if (IDataService* normal = hub->DataNormal()) {
            normal->SetInt(keyName, picked.dropdownParam.value);
        }
        controller->ApplyAbTest(abIndex);
        controller->SetDelayFullAds(TIME_DELAY_FULL_ADS);
    };
}

// Does nothing while there is no game record.
void ABTestController::SetDelayFullAds(float seconds) {
    if (auto game = Game()) {
        game->timeDelayFullAds = seconds;
    }
}

void ABTestController::ResultAbFullAds() {
    SetDelayFullAds(30.0f);
}

// Variant 0 gets 30 seconds, every other variant 60. The signature fits the update table, whose
// actions receive the variant index.
void ABTestController::UpdateAbFullAds(int abValue) {
    SetDelayFullAds(abValue == 0 ? 30.0f : 60.0f);
}

void ABTestController::ResultAllAbTest() {
    SetDelayFullAds(30.0f);
}

} // namespace Tovik
