/*
 * Exercises the menu's entry list and state changes without drawing or taps. Entries are
 * registered, found again by label and run by calling their action with the entry itself, which
 * may relabel it or change its value. The tests then compare the labels in order, the values
 * behind them and the notifications raised. The fixture first empties the list of built-in
 * entries, so whole lists can be compared exactly.
 */
#include "debug/CheatCode.h"
#include "common/FrameworkHost.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <boost/describe.hpp>

using namespace _TovikModules;

namespace {

struct Tuning {
    bool godMode = false;
    int32_t lives = 3;
    float speed = 1.5f;
    int64_t coins = 10;
    double ratio = 0.25;
    int16_t narrow = 1; // not an editable width
    std::string title = "x";
};
// The order given here is the order of the generated entries. narrow and title are described too,
// yet get no entry, as their types are not among the editable ones.
BOOST_DESCRIBE_STRUCT(Tuning, (), (godMode, lives, speed, coins, ratio, narrow, title))

class CheatCodeTest : public ::testing::Test {
protected:
    TestSupport::FrameworkHost host;
    // Declared after host, which has to be up before an object can be created in the world.
    CheatCode& menu = Engine::World::Get().CreateGameObject("CheatCode").AddComponent<CheatCode>();

    // The model alone: without the menu's own entries.
    CheatCodeTest() {
        // Passes a copy of the label, because removal destroys the entry that holds the original
        // while the name is still being compared. A removal takes out at least the front entry, so
        // the loop ends.
        while (!menu.Entries().empty()) {
            menu.RemoveCheatCodeButtonByName(std::string(menu.Entries().front()->buttonText));
        }
    }

    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (const auto& e : menu.Entries()) {
            out.push_back(e->buttonText);
        }
        return out;
    }
    void Press(std::string_view label) {
        auto entry = menu.GetCheatCodeParam(label);
        ASSERT_TRUE(entry) << label;
        entry->action(*entry);
    }
};

TEST_F(CheatCodeTest, ReRegisteringALabelReplacesItAtTheEndAndLookupsAreExact) {
    menu.AddCheatCodeButton("A", {});
    menu.AddCheatCodeButton("B", {});
    menu.AddCheatCodeButton("A", {});
    EXPECT_EQ(Labels(), (std::vector<std::string>{"B", "A"}));

    menu.AddCheatCodeButton("Show FPS", [](CheatCodeParam& self) { self.buttonText = "Hide FPS"; });
    Press("Show FPS");
    EXPECT_FALSE(menu.GetCheatCodeParam("Show FPS"));
    EXPECT_TRUE(menu.GetCheatCodeParam("Hide FPS"));
    EXPECT_FALSE(menu.GetCheatCodeParam("hide fps"));

    // A relabel that collides makes duplicates; removal takes them all.
    menu.GetCheatCodeParam("Hide FPS")->buttonText = "A";
    menu.RemoveCheatCodeButtonByName("A");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"B"}));
}

TEST_F(CheatCodeTest, DropdownSelectionOutsideItsOptionsReadsEmpty) {
    auto options = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"t_100", "t_200"});
    menu.AddCheatCodeButtonWithDropdown("AB Test Config", {}, options, 1);
    auto entry = menu.GetCheatCodeParam("AB Test Config");
    EXPECT_EQ(entry->dropdownParam.selected(), "t_200");
    options->push_back("t_300"); // the caller's list is shared
    entry->dropdownParam.value = 2;
    EXPECT_EQ(entry->dropdownParam.selected(), "t_300");
    entry->dropdownParam.value = 7;
    EXPECT_EQ(entry->dropdownParam.selected(), "");
    menu.AddCheatCodeButtonWithDropdown("Empty", {}, nullptr, 0);
    EXPECT_EQ(menu.GetCheatCodeParam("Empty")->dropdownParam.selected(), "");
}

TEST_F(CheatCodeTest, FieldEntriesEditTheRecordAndToggleAsAGroup) {
    Tuning tuning;
    int changes = 0;
    menu.AddCheatCodeButton("Before", {});
    menu.AddCheatCodeFromObject("Tuning", tuning, [&] { ++changes; });
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{"Before", "Toggle Tuning Params", "Tuning/godMode: False",
                                        "Tuning/lives", "Tuning/speed", "Tuning/coins", "Tuning/ratio"}));
    EXPECT_EQ(menu.GetCheatCodeParam("Tuning/speed")->inputParams[0]->value, "1.5");

    Press("Tuning/godMode: False");
    EXPECT_TRUE(tuning.godMode);
    EXPECT_TRUE(menu.GetCheatCodeParam("Tuning/godMode: True"));

    auto lives = menu.GetCheatCodeParam("Tuning/lives");
    lives->inputParams[0]->value = "12";
    lives->action(*lives);
    EXPECT_EQ(tuning.lives, 12);
    lives->inputParams[0]->value = "12abc"; // not a number: unchanged, no notification
    lives->action(*lives);
    EXPECT_EQ(tuning.lives, 12);
    auto coins = menu.GetCheatCodeParam("Tuning/coins");
    // This is 2^40, which does not fit in 32 bits, so the entry has to parse at the field's full
    // width.
    coins->inputParams[0]->value = "1099511627776";
    coins->action(*coins);
    EXPECT_EQ(tuning.coins, int64_t{1} << 40);
    // One change each for godMode, lives = 12 and coins. The refused "12abc" adds none.
    EXPECT_EQ(changes, 3);

    menu.AddCheatCodeButton("After", {});
    // Hiding takes the group's entries out of the list, while the toggle button keeps its place.
    // Showing them again appends them at the end, so they now come after "After", with godMode
    // still True from the earlier press.
    Press("Toggle Tuning Params");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Before", "Toggle Tuning Params: False", "After"}));
    EXPECT_FALSE(menu.GetCheatCodeParam("Tuning/lives")); // hidden entries are not searched
    Press("Toggle Tuning Params: False");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Before", "Toggle Tuning Params: True", "After",
                                                  "Tuning/godMode: True", "Tuning/lives", "Tuning/speed",
                                                  "Tuning/coins", "Tuning/ratio"}));
    // An unknown group gives false, and asking once does not create it for the second call.
    EXPECT_FALSE(menu.ToggleClassParam("Nothing"));
    EXPECT_FALSE(menu.ToggleClassParam("Nothing"));
}

TEST_F(CheatCodeTest, StateChangesRaiseTheirNotificationsAndSwitchTheUiInput) {
    std::vector<std::string> seen;
    menu.onCheatCodeStateChange.AddListener([&] { seen.push_back("change"); });
    menu.onCheatCodeOpen.AddListener([&] { seen.push_back("open"); });
    menu.onCheatCodeClose.AddListener([&] { seen.push_back("close"); });
    CheatCode::SetEventSystemSwitch([&](bool on) { seen.push_back(on ? "input on" : "input off"); });

    // Notifications are raised even though no menu was open before.
    menu.SetCheatCodeState(ShowCheatCodeState::Hide);
    EXPECT_EQ(seen, (std::vector<std::string>{"change", "input on", "close"}));
    EXPECT_FALSE(menu.haveOpenedCheatCode);
    seen.clear();
    // Going from the prompt to the list adds just "change": the input switch and "open" belong to
    // leaving Hide.
    menu.SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    menu.SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    EXPECT_EQ(seen, (std::vector<std::string>{"change", "input off", "open", "change"}));
    EXPECT_TRUE(menu.haveOpenedCheatCode);
    // The switch is static and its callback refers to the local seen, so it must be cleared before
    // this test returns.
    CheatCode::SetEventSystemSwitch({});
}

} // namespace
