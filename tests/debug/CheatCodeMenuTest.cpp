// The debug menu driven as a tester would: corner taps, the access code typed into the prompt,
// presses on the drawn entries, and the menu's own entries.
#include "common/FrameworkHost.h"
#include "common/TempDir.h"
#include "debug/CheatCode.h"
#include "debug/FpsDisplay.h"
#include "debug/LogViewer.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "engine/gui/Gui.h"
#include "engine/replay/Replay.h"
#include "framework/ModuleController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace _TovikModules;
using Engine::Vector2;

namespace {

// The fixture reaches the menu through the ModuleController above it. The Reporter and FPS
// children start inactive, and the "Show Reporter" and "Show FPS" entries are what bring them up.
constexpr std::string_view MENU_SCENE = R"({"objects": [
  {"name": "Modules", "components": [{"type": "ModuleController"}], "children": [
    {"name": "CheatCode", "components": [{"type": "CheatCode"}], "children": [
      {"name": "Reporter", "active": false, "components": [{"type": "LogViewer"}]},
      {"name": "FPS", "active": false, "components": [{"type": "FpsDisplay"}]}]}]}]})";

// Tap positions are worked out from these two, so they must match the host's screen size. The
// tiny-screen test changes that size and therefore makes no taps.
constexpr float W = 1080;
constexpr float H = 1920;

// Drives the menu in two ways. TapGui goes through the pointer and the drawn GUI, so it checks the
// layout as well; Press calls an entry's action directly and works even while the menu is hidden.
class CheatCodeMenuTest : public ::testing::Test {
protected:
    TestSupport::FrameworkHost host;
    CheatCode* menu = nullptr;

    void SetUp() override {
        host.LoadSceneString(MENU_SCENE);
        host.Step();
        menu = Tovik::ModuleController::cheatCode();
        ASSERT_NE(menu, nullptr);
    }

    // A tap at a GUI point (origin top left): a frame for the press, one for the release, and
    // one more, as the GUI may take a press a frame late.
    void TapGui(float x, float y) {
        // GUI y grows downwards and pointer y upwards, hence the flip: a tap 10 below the top edge
        // goes out at 1920 - 10 = 1910.
        host.PointerDown({x, H - y});
        host.Step();
        host.PointerUp({x, H - y});
        host.Step(2);
    }
    // The default is the top right corner. The menu does the counting, so taps from successive
    // calls add up.
    void TapCorners(int count, Vector2 guiPoint = {W - 10, 10}) {
        for (int i = 0; i < count; ++i) {
            TapGui(guiPoint.x, guiPoint.y);
        }
    }
    float BtnH() const { return CheatCode::ButtonSize().y; }
    // Rows start at a tenth of the height and repeat every 1.2 button heights: row 2 begins at 192
    // + 2.4 * BtnH(). An index from Entries() fits only an unfiltered, unscrolled list.
    float RowY(size_t row) const { return 0.1f * H + 1.2f * BtnH() * static_cast<float>(row); }
    size_t RowOf(std::string_view label) const {
        const auto& entries = menu->Entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->buttonText == label) {
                return i;
            }
        }
        ADD_FAILURE() << "no entry " << label;
        return 0;
    }
    // Opens the entry list through the prompt, typing the shipped code.
    void Unlock() {
        // Eight releases, because nothing has unlocked the menu yet. After an unlock three open
        // the list, so this helper is good for one call per test.
        TapCorners(8);
        ASSERT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
        TapGui(W / 2, 200); // into the code field
        // The text is compared while the prompt is open, so a frame after typing is enough and
        // "Send" is not pressed.
        host.Text("kmw970802");
        host.Step();
        ASSERT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    }
    void Press(std::string_view label) {
        auto entry = menu->GetCheatCodeParam(label);
        ASSERT_TRUE(entry) << label;
        entry->action(*entry);
    }
};

TEST_F(CheatCodeMenuTest, EightCornerReleasesAskForTheCodeAndThreeOpenTheListOnceUnlocked) {
    TapCorners(3);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide);
    TapCorners(2, {10, H - 10}); // the bottom-left corner counts on as well
    TapGui(10, 10);              // top left is not an enabled corner: counting restarts
    EXPECT_EQ(menu->TestIndex(), 0);
    // Five, then a reset, then seven: without the reset the third of those seven would be the
    // eighth release and open the prompt.
    TapCorners(5);
    TapGui(W / 2, H / 2); // the middle restarts it too
    TapCorners(7);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide);
    TapCorners(1, {10, H - 10});
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    // The release that opened the prompt lies in its closing area, and does not close it.
    host.Step(3);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);

    TapGui(W / 2, 200);
    host.Text("  KMW970802 "); // capitals and outer spaces still unlock
    host.Step();
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    EXPECT_TRUE(menu->HaveInputPassword());

    TapGui(40, 20 + BtnH() / 2); // "Close"
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide);
    // The unlock outlasts the closing of the menu: the number of releases needed drops from eight
    // to three.
    TapCorners(2);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide) << "two taps do not open it";
    TapCorners(1);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
}

TEST_F(CheatCodeMenuTest, AWrongCodeIsKeptAndSendOrTheEmptyAreaClosesThePrompt) {
    TapCorners(8);
    TapGui(W / 2, 200);
    // Outer spaces are dropped before the comparison but inner ones are not, so this text does not
    // match.
    host.Text("kmw 970802");
    host.Step();
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    TapGui(W / 2, 50 + 300 + 0.5f * BtnH() + BtnH() / 2); // "Send" does not check the code
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide);
    EXPECT_EQ(menu->PasswordInputEditString(), "kmw 970802");
    EXPECT_FALSE(menu->HaveInputPassword());

    // Still eight, since closing the prompt with "Send" did not count as an unlock.
    TapCorners(8);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    TapGui(W / 2, H * 0.6f);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide);
    // The code is a secret: nothing typed into the prompt reaches the log.
    for (const std::string& line : host.Messages()) {
        EXPECT_EQ(line.find("970802"), std::string::npos) << line;
    }
}

TEST_F(CheatCodeMenuTest, TheCodeIsASettingAndAnEmptyOneNeverUnlocks) {
    // With an empty setting the untouched field would equal the code. Two more frames in the
    // prompt show that this does not count as a match.
    Engine::BuildSettings::Set(CheatCode::ACCESS_CODE_SETTING, "");
    TapCorners(8);
    host.Step(2);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
    // Changed while the prompt is already open: the setting is read when the text is compared, not
    // once at opening.
    Engine::BuildSettings::Set(CheatCode::ACCESS_CODE_SETTING, "letmein");
    TapGui(W / 2, 200);
    host.Text("LetMeIn");
    host.Step();
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
}

TEST_F(CheatCodeMenuTest, InTheEditorThreeReleasesOpenTheListWithoutACode) {
    Engine::Application::SetEditor(true);
    TapCorners(3);
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    // The editor flag gives access by itself and does not mark the menu as unlocked.
    EXPECT_FALSE(menu->HaveInputPassword());
}

TEST_F(CheatCodeMenuTest, DrawnEntriesReactToPressesAndTheSearchFilters) {
    std::vector<std::string> pressed;
    menu->AddCheatCodeButton("Probe",
                             [&](CheatCodeParam& self) { pressed.push_back("probe " + self.buttonText); });
    auto input = std::make_shared<InputParam>(std::string(), 7);
    menu->AddCheatCodeButtonWithInput(
        "One Input", [&](CheatCodeParam& self) { pressed.push_back("input " + self.inputParams[0]->value); },
        {input});
    menu->AddCheatCodeButtonWithInput(
        "Two Inputs", [&](CheatCodeParam&) { pressed.push_back("two"); },
        {std::make_shared<InputParam>("a", 1), std::make_shared<InputParam>("b", 2)});
    menu->AddCheatCodeButton("Throws", [](CheatCodeParam&) -> void { throw std::runtime_error("boom"); });
    Unlock();
    host.Step();
    EXPECT_EQ(menu->LastDrawnCount(), menu->Entries().size());

    TapGui(W / 2, RowY(RowOf("Probe")) + BtnH() / 2);
    EXPECT_EQ(pressed, (std::vector<std::string>{"probe Probe"}));

    // One input: the field ends at half the width, the button starts just after it.
    const float y = RowY(RowOf("One Input")) + BtnH() / 2;
    TapGui(W / 2 - 20, y);
    // The field starts with the single character 7. Backspace takes it away, so the value becomes
    // 42 and not a mix of old and new digits.
    host.Key(Engine::KeyCode::Backspace, true);
    host.Step();
    host.Key(Engine::KeyCode::Backspace, false);
    host.Text("42");
    host.Step();
    EXPECT_TRUE(Engine::Gui::WantsKeyboard());
    TapGui(W / 2 + 30, y);
    EXPECT_FALSE(Engine::Gui::WantsKeyboard());
    EXPECT_EQ(pressed.back(), "input 42");
    EXPECT_EQ(input->value, "42"); // the registering module's object holds the text
    // Two inputs: the button starts just after two thirds of the width; half the width is a field.
    const float two = RowY(RowOf("Two Inputs")) + BtnH() / 2;
    // x = 570 hit the button in the one-input row but is a field here, so the last record stays as
    // it was.
    TapGui(W / 2 + 30, two);
    EXPECT_EQ(pressed.back(), "input 42");
    TapGui(W * 2 / 3 + 30, two);
    EXPECT_EQ(pressed.back(), "two");

    // The exception leaves the action in the middle of a GUI pass. The menu catches it and logs
    // the label with the message; the tap on "Probe" afterwards shows that drawing and input still
    // work.
    TapGui(W / 2, RowY(RowOf("Throws")) + BtnH() / 2);
    EXPECT_TRUE(host.HasLog("CheatCode: the entry \"Throws\" failed: boom"));
    TapGui(W / 2, RowY(RowOf("Probe")) + BtnH() / 2); // the passes go on
    EXPECT_EQ(pressed.back(), "probe Probe");

    TapGui(W - 170, 20 + BtnH() / 2); // the search field
    host.Text("fps");
    host.Step(2);
    EXPECT_EQ(menu->InputSearchString(), "fps");
    EXPECT_EQ(menu->LastDrawnCount(), 1u);
    // Filtering closes up the rows, so the match sits at row 0 whatever its index in Entries().
    // The press relabels the entry, hence the lookup by its new name.
    TapGui(W / 2, RowY(0) + BtnH() / 2); // the only row now: "Show FPS"
    EXPECT_TRUE(menu->GetCheatCodeParam("Hide FPS"));
}

TEST_F(CheatCodeMenuTest, ALongEntryStopsAtTheScreensEdgeCutWithAnEllipsisAndTheWheelScrollsTheList) {
    const std::string longLabel(400, 'W');
    int presses = 0;
    menu->AddCheatCodeButton(longLabel, [&](CheatCodeParam&) { ++presses; });
    // Enough rows to overflow the screen, or the wheel would have nothing to scroll.
    for (int i = 0; i < 40; ++i) {
        menu->AddCheatCodeButton("Filler " + std::to_string(i), nullptr);
    }
    Unlock();
    host.Step();
    TapGui(W - 170, 20 + BtnH() / 2); // the search field: the long entry alone
    host.Text("wwww");
    host.Step(2);
    // The button takes the screen short of the scroll bar; its left end is still pressable.
    TapGui(10, RowY(0) + BtnH() / 2);
    EXPECT_EQ(presses, 1);
    TapGui(W * 0.97f, RowY(0) + BtnH() / 2); // the scroll bar's strip is not the button
    EXPECT_EQ(presses, 1);
    TapGui(W - 170, 20 + BtnH() / 2);
    // One Backspace per typed character. The key is let go for a frame in between so that the next
    // one counts as a new press.
    for (int i = 0; i < 4; ++i) {
        host.Key(Engine::KeyCode::Backspace, true);
        host.Step();
        host.Key(Engine::KeyCode::Backspace, false);
        host.Step();
    }
    EXPECT_EQ(menu->InputSearchString(), "");
    const std::string shown = CheatCode::Ellipsised(longLabel, Engine::Gui::Skin().button, 300);
    EXPECT_TRUE(shown.ends_with("...")) << shown;
    EXPECT_LE(Engine::Gui::Skin().button.CalcSize(shown).x, 300);
    EXPECT_EQ(CheatCode::Ellipsised("Short", Engine::Gui::Skin().button, 300), "Short");
    // Each of these four characters takes two bytes in UTF-8. A limit of 1 has no room for even
    // one of them, and the bare ellipsis comes back.
    EXPECT_EQ(CheatCode::Ellipsised("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", Engine::Gui::Skin().button, 1), "...")
        << "whole characters go, never half of one";

    // The wheel over the list moves it down the entries, and the list keeps the offset.
    host.PointerMove({W / 2, H - H / 2});
    host.Step();
    EXPECT_EQ(menu->ScrollOffset().y, 0);
    host.Wheel({0, -3});
    host.Step(2);
    const float scrolled = menu->ScrollOffset().y;
    EXPECT_GT(scrolled, 0);
    host.Step(3);
    EXPECT_EQ(menu->ScrollOffset().y, scrolled);
    host.Wheel({0, 3});
    host.Step(2);
    EXPECT_LT(menu->ScrollOffset().y, scrolled);
}

TEST_F(CheatCodeMenuTest, DropdownsOpenAListUnderTheButtonAndPickAnOption) {
    auto options = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < 12; ++i) {
        options->push_back("variant_" + std::to_string(i));
    }
    std::vector<int> picked;
    menu->AddCheatCodeButtonWithDropdown(
        "Pick", [&](CheatCodeParam& self) { picked.push_back(self.dropdownParam.value); }, options, 1);
    menu->AddCheatCodeButtonWithDropdown("Empty", {}, nullptr, 0);
    menu->AddCheatCodeButtonWithDropdown("Out Of Range", {}, options, 40);
    Unlock();
    host.Step();
    auto pick = menu->GetCheatCodeParam("Pick");
    // Read after a frame with the list open, since the rectangle comes from drawing the entry.
    const Rect button = pick->dropdownParam.dropdownRect;
    EXPECT_EQ(button.x, 0.5f * W);
    EXPECT_EQ(button.y, RowY(RowOf("Pick")));
    EXPECT_GE(button.width, 3 * BtnH());
    EXPECT_LE(button.width, 0.45f * W);

    TapGui(button.x + 20, button.y + BtnH() / 2);
    EXPECT_TRUE(pick->dropdownParam.isShowOption);
    // Ten option rows show; the fourth is picked by a tap on it.
    const float optionHeight = 0.9f * BtnH();
    // The options hang below the button, so 3.5 option heights down from its lower edge is the
    // middle of the fourth one, index 3.
    TapGui(button.x + 20, button.y + button.height + optionHeight * 3.5f);
    EXPECT_FALSE(pick->dropdownParam.isShowOption);
    EXPECT_EQ(pick->dropdownParam.value, 3);
    EXPECT_EQ(picked, (std::vector<int>{3}));

    // Empty or out-of-range selections draw as empty; opening them shows nothing to pick.
    for (std::string_view label : {"Empty", "Out Of Range"}) {
        auto entry = menu->GetCheatCodeParam(label);
        EXPECT_EQ(entry->dropdownParam.selected(), "");
        const Rect rect = entry->dropdownParam.dropdownRect;
        TapGui(rect.x + 20, rect.y + BtnH() / 2);
        EXPECT_TRUE(entry->dropdownParam.isShowOption) << label;
    }
    // With no option text to make room for, the width rests at its lower bound.
    EXPECT_EQ(menu->GetCheatCodeParam("Empty")->dropdownParam.dropdownRect.width, 3 * BtnH());
}

TEST_F(CheatCodeMenuTest, ATinyScreenStillDrawsEveryKindOfEntry) {
    Engine::Application::SetScreen({100, 120});
    // Comes after the resize, so that the sizes are worked out for 100 x 120 and not kept from the
    // larger screen.
    CheatCode::ResetStatics();
    EXPECT_EQ(CheatCode::FontSize(), 8);
    auto options = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", "b"});
    menu->AddCheatCodeButtonWithDropdown("Pick", {}, options, 0);
    // Set directly, as the tap helpers count on a 1080 x 1920 screen.
    menu->GetCheatCodeParam("Pick")->dropdownParam.isShowOption = true;
    menu->AddCheatCodeButtonWithInput(
        "Two", {}, {std::make_shared<InputParam>("a long label", 1), std::make_shared<InputParam>("b", 2)});
    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    host.Step(2);
    // The drop-down's bounds cross (3 x BtnH above 0.45 x W): the lower one holds.
    EXPECT_EQ(menu->GetCheatCodeParam("Pick")->dropdownParam.dropdownRect.width, 3 * BtnH());
    menu->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    host.Step(2);
}

TEST_F(CheatCodeMenuTest, BuiltInEntriesComeFirstAndDoWhatTheySay) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < 6; ++i) {
        labels.push_back(menu->Entries()[i]->buttonText);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Show Reporter", "Show FPS", "Toggle Debug Log", "Time Scale",
                                                "Applovin Verbose Log: 0", "Save replay"}));

    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Press("Show Reporter");
    EXPECT_TRUE(menu->Reporter()->IsShown());
    EXPECT_EQ(menu->showCheatCodeState(), ShowCheatCodeState::Hide);
    Engine::Debug::LogWarning("seen by the viewer");
    EXPECT_EQ(menu->Reporter()->Buffer()->Lines().back(), "[Warning] seen by the viewer");

    Press("Show FPS");
    EXPECT_TRUE(menu->FrameRateDisplay()->gameObject().activeSelf());
    host.Step(40);
    EXPECT_NEAR(menu->FrameRateDisplay()->FramesPerSecond(), 60, 1);
    Press("Hide FPS");
    EXPECT_FALSE(menu->FrameRateDisplay()->gameObject().activeSelf());
    EXPECT_TRUE(menu->GetCheatCodeParam("Show FPS"));

    // Starting from Warning makes both directions visible: the first press opens the filter to
    // Log, the second puts it back to Warning and stores 0.
    Engine::Debug::SetFilterLogType(Engine::LogType::Warning);
    Press("Toggle Debug Log");
    EXPECT_EQ(Engine::Debug::FilterLogType(), Engine::LogType::Log);
    Press("Debug Log: enabled");
    EXPECT_EQ(Engine::Debug::FilterLogType(), Engine::LogType::Warning);
    EXPECT_TRUE(menu->GetCheatCodeParam("Debug Log: disabled"));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(Tovik::ModuleController::LOG_ENABLED_KEY, -1), 0);

    Press("Applovin Verbose Log: 0");
    EXPECT_TRUE(menu->GetCheatCodeParam("Applovin Verbose Log: 1"));
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(CheatCode::APPLOVIN_VERBOSE_LOGGING), 1);
    // A stored value far from 0 and 1 flips without overflowing.
    Engine::PlayerPrefs::SetInt(CheatCode::APPLOVIN_VERBOSE_LOGGING, INT_MIN);
    // The label still says 1 because the store was changed behind the entry; the action goes by
    // the store. 1 - INT_MIN would be 2147483649, too large for an int, and the result is held at
    // INT_MAX.
    Press("Applovin Verbose Log: 1");
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(CheatCode::APPLOVIN_VERBOSE_LOGGING), INT_MAX);
}

TEST_F(CheatCodeMenuTest, SaveReplayClosesTheRecordingAndLogsItsPath) {
    Engine::Debug::SetFilterLogType(Engine::LogType::Log); // as in a development build
    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Press("Save replay");
    EXPECT_TRUE(host.HasLog(
        "Save replay: nothing is being recorded (start with --record-replay FILE, or run a development build)"));

    TestSupport::TempDir folder;
    const auto file = folder / "run.tovik-replay";
    auto session = Engine::ReplaySession::Record(file);
    host.Step(3);
    menu->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Press("Save replay");
    EXPECT_TRUE(host.HasLog("Replay saved: " + file.string()));
    EXPECT_FALSE(Engine::Replay::IsRecording());
    EXPECT_TRUE(session->Finished());
    // Lets go of the recording before the same file is opened for playing.
    session.reset();
    // Closed whole: it reads back, up to the frame it was saved on.
    auto replay = Engine::ReplaySession::Play(file);
    EXPECT_GE(replay->RecordedFrames(), 3);
}

TEST_F(CheatCodeMenuTest, TimeScaleTakesOnlyFiniteValuesUpToAHundred) {
    auto entry = menu->GetCheatCodeParam("Time Scale");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->inputParams.at(0)->value, "2");
    struct Case {
        const char* text;
        float expected; // the scale after the press, starting from 1
        bool error;
    };
    // Both ends of 0 to 100 are allowed: 100 passes, 100.5 does not. Outer spaces are accepted,
    // trailing letters as in 3x are not. 1e39 is a well-formed number but larger than a float can
    // hold (about 3.4e38), so it is refused like inf.
    for (const Case& c :
         {Case{"2", 2, false}, Case{" 0.5 ", 0.5f, false}, Case{"0", 0, false}, Case{"100", 100, false},
          Case{"abc", 1, true}, Case{"", 1, true}, Case{"100.5", 1, true}, Case{"-1", 1, true},
          Case{"inf", 1, true}, Case{"nan", 1, true}, Case{"1e39", 1, true}, Case{"3x", 1, true}}) {
        // A refused text must leave the scale alone, so it is put back to 1 before each case; the
        // logs are emptied so that one case's errors are not counted in the next.
        Engine::Time::SetTimeScale(1);
        host.ClearLogs();
        entry->inputParams[0]->value = c.text;
        entry->action(*entry);
        EXPECT_EQ(Engine::Time::TimeScale(), c.expected) << c.text;
        const auto messages = host.Messages();
        const auto errors = std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.starts_with("Time Scale: '");
        });
        EXPECT_EQ(errors, c.error ? 1 : 0) << c.text;
    }
}

// Stands outside the fixture because the value has to be stored before the scene loads: the label
// is made as the menu is created, and the fixture's SetUp would have loaded it already.
TEST(CheatCodeStoredSwitchTest, TheVerboseLogEntryShowsTheStoredValue) {
    TestSupport::FrameworkHost host;
    Engine::PlayerPrefs::SetInt(CheatCode::APPLOVIN_VERBOSE_LOGGING, 1);
    host.LoadSceneString(MENU_SCENE);
    ASSERT_NE(Tovik::ModuleController::cheatCode(), nullptr);
    EXPECT_TRUE(Tovik::ModuleController::cheatCode()->GetCheatCodeParam("Applovin Verbose Log: 1"));
}

} // namespace
