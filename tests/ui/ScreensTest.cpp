/*
 * Drives screens, a popup and their UI group through shows, hides and fades in a hosted scene, and
 * compares the events they fire with an expected journal. The fixture loads the scene, lets one
 * frame pass so the group can wire itself, then hooks listeners to the screens. Tests act on a
 * screen directly or through the group, step time by hand and take the journal, which empties it.
 * The order within the journal matters: an instant switch reports its done event first, a fade
 * reports it last.
 */
#include "common/FrameworkHost.h"
#include "engine/time/TweenManager.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/EventController.h"
#include "game/GamePlayGroup.h"
#include "ui/BasePopup.h"
#include "ui/EffectUI.h"
#include "ui/ScreenLevelWin.h"
#include "ui/ScreenUI.h"
#include "ui/UIGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Tovik;
using Strings = std::vector<std::string>;

// A: no effect. B: fades in and out (linear, 0.4 s). C: no effect, hides with a fade.
// D: fades in, hides at once. E: a fade but no canvas group. Win: a screen with a
// hide-on-click button. Popup: a panel over a backdrop.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "UIGroup"}],
   "children": [
    {"name": "A", "active": false, "components": [{"type": "RectTransform"}, {"type": "ScreenUI"}]},
    {"name": "B", "active": false, "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
      {"type": "EffectUI", "action": "SHOW", "effect": "GROUP_CANVAS_FADE", "ease": "Linear", "time": 0.4},
      {"type": "EffectUI", "action": "HIDE", "effect": "GROUP_CANVAS_FADE", "ease": "Linear", "time": 0.4},
      {"type": "ScreenUI", "isHideAllOtherScreen": true}]},
    {"name": "C", "active": false, "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
      {"type": "EffectUI", "action": "HIDE", "effect": "GROUP_CANVAS_FADE", "ease": "Linear", "time": 0.4},
      {"type": "ScreenUI"}]},
    {"name": "D", "active": false, "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
      {"type": "EffectUI", "action": "SHOW", "effect": "GROUP_CANVAS_FADE", "ease": "Linear", "time": 0.4},
      {"type": "ScreenUI"}]},
    {"name": "E", "active": false, "components": [{"type": "RectTransform"},
      {"type": "EffectUI", "action": "SHOW", "effect": "GROUP_CANVAS_FADE"}, {"type": "ScreenUI"}]},
    {"name": "Win", "active": false, "components": [{"type": "RectTransform"},
      {"type": "ScreenLevelWin", "btnNext": "Canvas/Win/Next"}],
     "children": [{"name": "Next", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Popup", "active": false, "components": [{"type": "RectTransform"},
      {"type": "BasePopup", "mainPanel": "Canvas/Popup/Panel", "blackPanel": "Canvas/Popup/Black",
       "btnClose": "Canvas/Popup/Panel/Close"}],
     "children": [
      {"name": "Black", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Panel", "components": [{"type": "RectTransform"}],
       "children": [{"name": "Close", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]}
     ]}
   ]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "EventController", "components": [{"type": "EventController"}],
   "children": [{"name": "GamePlay", "components": [{"type": "GamePlayGroup"}]}]}
]})";

class Screens : public ::testing::Test {
protected:
    Screens() {
        host.LoadSceneString(SCENE, "screens");
        host.Step(); // the group wires its screens at its start
        for (const char* name : {"A", "B", "C", "D", "E", "Win", "Popup"}) {
            Watch(name);
        }
    }
    // Finds a screen by its name under the canvas. The result is dereferenced unchecked, so the
    // name must be in SCENE. Win and Popup are reached through this base type as well.
    ScreenUI& S(const std::string& name) { return *host.Find("Canvas/" + name)->GetComponent<ScreenUI>(); }
    BasePopup& Popup() { return *host.Find("Canvas/Popup")->GetComponent<BasePopup>(); }
    UIGroup& Group() { return *host.Find("Canvas")->GetComponent<UIGroup>(); }
    // Reads the object's own switch and not that of its parents, so the state of "Win/Next" can be
    // told apart from that of "Win".
    bool Active(const std::string& path) { return host.Find("Canvas/" + path)->activeSelf(); }
    float Alpha(const std::string& name) {
        return host.Find("Canvas/" + name)->GetComponent<Engine::CanvasGroup>()->alpha;
    }
    float PanelScale() { return host.Find("Canvas/Popup/Panel")->transform().localScale().x; }
    // Steps frames of 0.05 s for `seconds`.
    void Wait(double seconds) { host.Step(static_cast<int>(seconds / 0.05 + 0.5), 0.05); }
    // Hands over the events since the last call and leaves the journal empty, so each check covers
    // only what happened in between. A call whose result is dropped skips the events of a setup
    // step.
    Strings Take() { return std::exchange(journal, {}); }

    // Hooks a listener to each of the screen's six events that writes "name.event" to the journal.
    // The listeners outlive this call, so they hold the name by value and not by reference. In the
    // expectations below, the focus events carry true when they come from the screen's own Show or
    // Hide, and false from SetActive, from HaveFocus and LostFocus, and when the group moves the
    // focus.
    void Watch(const std::string& name) {
        ScreenUI& s = S(name);
        auto note = [this, name](const char* what) {
            return [this, name, what] {
                journal.push_back(name + "." + what);
            };
        };
        auto noteBool = [this, name](const char* what) {
            return [this, name, what](bool b) {
                journal.push_back(name + "." + what + (b ? ":true" : ":false"));
            };
        };
        s.onShow.AddListener(note("onShow"));
        s.onHide.AddListener(note("onHide"));
        s.onShowDone.AddListener(note("onShowDone"));
        s.onHideDone.AddListener(note("onHideDone"));
        s.onHaveFocus.AddListener(noteBool("onHaveFocus"));
        s.onLostFocus.AddListener(noteBool("onLostFocus"));
    }

    TestSupport::FrameworkHost host;
    Strings journal;
};

TEST_F(Screens, ShowHideSetActiveAndFocusFireTheirEventsInOrder) {
    ScreenUI& a = S("A");
    a.Show();
    EXPECT_EQ(Take(), (Strings{"A.onShowDone", "A.onShow", "A.onHaveFocus:true"}))
        << "no effect: done comes first";
    EXPECT_TRUE(Active("A"));
    a.Show();
    EXPECT_EQ(Take(), Strings{}) << "already shown";
    a.SetActive(true);
    EXPECT_EQ(Take(), (Strings{"A.onShowDone", "A.onShow", "A.onHaveFocus:false"}))
        << "fires whatever the state";
    a.HaveFocus();
    a.LostFocus();
    a.LostFocus();
    a.HaveFocus();
    // Four calls give two events: the screen already had the focus at the first call, and the
    // second LostFocus finds it gone.
    EXPECT_EQ(Take(), (Strings{"A.onLostFocus:false", "A.onHaveFocus:false"}));
    a.Hide();
    EXPECT_EQ(Take(), (Strings{"A.onHideDone", "A.onHide", "A.onLostFocus:true"}));
    EXPECT_FALSE(Active("A"));
}

TEST_F(Screens, AFadeRunsOnTheCanvasGroupAndEndsWithItsDoneEvent) {
    S("B").Show();
    EXPECT_EQ(Take(), (Strings{"B.onShow", "B.onHaveFocus:true"}));
    EXPECT_TRUE(Active("B"));
    // The fade sets its starting alpha within Show, before any frame runs, so the screen never
    // flashes up opaque.
    EXPECT_EQ(Alpha("B"), 0.0f);
    Wait(0.2);
    // The fade is linear over 0.4 s, so four frames of 0.05 s bring it half-way.
    EXPECT_NEAR(Alpha("B"), 0.5f, 1e-4);
    EXPECT_EQ(Take(), Strings{});
    Wait(0.2);
    EXPECT_EQ(Alpha("B"), 1.0f);
    EXPECT_EQ(Take(), Strings{"B.onShowDone"});

    // A show fade without a hide effect: the hide is instant.
    S("D").Show();
    Wait(0.4);
    // Drops the events of D's show, among them B's loss of focus, so the next check starts at the
    // hide.
    Take();
    S("D").Hide();
    EXPECT_FALSE(Active("D"));
    // The group hears of the end first and gives the focus back to B, below D.
    EXPECT_EQ(Take(), (Strings{"B.onHaveFocus:false", "D.onHideDone", "D.onHide", "D.onLostFocus:true"}));
}

TEST_F(Screens, AHideDuringTheShowFadeStopsItAndFadesOutFromOpaque) {
    S("B").Show();
    Wait(0.2);
    Take();
    S("B").Hide();
    // The fade-out starts from 1 and not from the 0.5 the show had reached, so it takes its full
    // 0.4 s.
    EXPECT_EQ(Alpha("B"), 1.0f);
    Wait(0.2);
    EXPECT_NEAR(Alpha("B"), 0.5f, 1e-4);
    // The stopped show would have ended 0.2 s after the hide began. The waits add up to 0.6 s,
    // long enough for a late onShowDone to turn up if the show were still running.
    Wait(0.4);
    EXPECT_EQ(Take(), (Strings{"B.onHide", "B.onLostFocus:true", "B.onHideDone"})) << "no late onShowDone";
    EXPECT_FALSE(Active("B"));
}

// B fades both ways; C shows at once and fades out. Shown again half-way through the fade-out,
// each is on, shown and fully opaque for good.
TEST_F(Screens, AShowDuringTheHideFadeLeavesTheScreenFullyShownAndOn) {
    for (const char* name : {"B", "C"}) {
        for (bool instant : {false, true}) {
            SCOPED_TRACE(std::string(name) + (instant ? ": shown again with SetActive" : ": shown again with Show"));
            // SetActive puts the screen fully on without a fade, so both screens begin their hide
            // from the same state.
            S(name).SetActive(true);
            S(name).Hide();
            Wait(0.2);
            Take();
            if (instant) {
                S(name).SetActive(true);
            } else {
                S(name).Show();
            }
            // The stopped hide had 0.2 s left. Waiting a full second gives it time to switch the
            // screen off, if it were still alive, and lets B's new fade end.
            Wait(1.0);
            EXPECT_TRUE(S(name).IsShow());
            EXPECT_TRUE(Active(name)) << "the stopped hide fade never switches it off";
            EXPECT_EQ(Alpha(name), 1.0f) << "shown means fully shown";
            for (const auto& line : Take()) {
                EXPECT_NE(line, std::string(name) + ".onHideDone") << "the stopped hide fade never reports its end";
            }
            // Switches the screen off at once, so the next round does not begin with it shown.
            S(name).SetActive(false);
        }
    }
}

TEST_F(Screens, AFadeWithoutACanvasGroupSwitchesAtOnceWithOneErrorLine) {
    S("E").Show();
    EXPECT_TRUE(Active("E"));
    // The order is that of a screen without effects, done event first: the fade is given up and
    // not merely delayed.
    EXPECT_EQ(Take(), (Strings{"E.onShowDone", "E.onShow", "E.onHaveFocus:true"}));
    EXPECT_EQ(host.CountLog("EffectUI Canvas/E: a canvas-group fade needs a CanvasGroup on the object"), 1);
}

TEST_F(Screens, DoShowHideWithoutEffectsCallsBackBeforeItReturns) {
    auto& obj = *host.Find("Canvas/A");
    std::vector<bool> calls;
    EffectUI::DoShowHide(&obj, true, [&](bool shown) { calls.push_back(shown); });
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_TRUE(obj.activeSelf());
    // An empty callback is allowed; the object is switched all the same.
    EffectUI::DoShowHide(&obj, false, {});
    EXPECT_FALSE(obj.activeSelf());
}

TEST_F(Screens, AHideOnClickButtonStaysOffUntilTheNextShow) {
    ScreenUI& win = S("Win");
    win.Show();
    host.Step(); // its start wires the button
    ASSERT_TRUE(host.Click("Canvas/Win/Next"));
    // The click turns off the button's own object. Switching the screen off and on leaves that
    // flag alone, so only Show, which resets it, brings the button back.
    EXPECT_FALSE(Active("Win/Next"));
    win.SetActive(false);
    win.SetActive(true);
    EXPECT_FALSE(Active("Win/Next")) << "SetActive does not bring it back";
    win.Hide();
    win.Show();
    EXPECT_TRUE(Active("Win/Next"));
}

TEST_F(Screens, PopupScalesItsPanelInAndOut) {
    BasePopup& popup = Popup();
    popup.Show();
    EXPECT_TRUE(Active("Popup"));
    EXPECT_TRUE(Active("Popup/Black"));
    EXPECT_EQ(PanelScale(), 0.0f);
    EXPECT_EQ(Take(), (Strings{"Popup.onShow", "Popup.onHaveFocus:true"}));
    Wait(0.35);
    EXPECT_GT(PanelScale(), 1.0f) << "back-out overshoots before it settles";
    // Together with the 0.35 s before, this makes 0.5 s, by which time the panel has settled and
    // the done event has come.
    Wait(0.15);
    EXPECT_FLOAT_EQ(PanelScale(), 1.0f);
    EXPECT_EQ(Take(), Strings{"Popup.onShowDone"});

    // Shown again during its hide: the hide stops and the panel scales in from 0 again.
    popup.Hide();
    Wait(0.25);
    popup.Show();
    EXPECT_EQ(PanelScale(), 0.0f);
    Wait(0.5);
    EXPECT_FLOAT_EQ(PanelScale(), 1.0f);
    EXPECT_TRUE(Active("Popup"));
    // There is no onHideDone in the list: the stopped hide does not report its end, and only the
    // new show does.
    EXPECT_EQ(Take(), (Strings{"Popup.onHide", "Popup.onLostFocus:true", "Popup.onShow",
                               "Popup.onHaveFocus:true", "Popup.onShowDone"}));

    // The close button hides it; a second hide fires the hide events again.
    ASSERT_TRUE(host.Click("Canvas/Popup/Panel/Close"));
    popup.Hide();
    Wait(0.5);
    EXPECT_FALSE(Active("Popup"));
    // Both hides fire onHide and onLostFocus, yet onHideDone comes once, because the second hide
    // takes over from the first.
    EXPECT_EQ(Take(), (Strings{"Popup.onHide", "Popup.onLostFocus:true", "Popup.onHide",
                               "Popup.onLostFocus:true", "Popup.onHideDone"}));

    // Without its animation the popup behaves like a screen without effects: it switches at once
    // and the done event comes first.
    popup.isHaveAnim = false;
    popup.Show();
    EXPECT_EQ(Take(), (Strings{"Popup.onShowDone", "Popup.onShow", "Popup.onHaveFocus:true"}));
}

TEST_F(Screens, APopupWithoutItsPanelsSaysSoAndStillShows) {
    BasePopup& popup = Popup();
    // With both references empty there is nothing to animate, so show and hide are instant. Each
    // empty panel gets its own log line, counted here after the show and before the hide.
    popup.mainPanel = {};
    popup.blackPanel = {};
    popup.Show();
    EXPECT_TRUE(Active("Popup"));
    EXPECT_EQ(Take(), (Strings{"Popup.onShowDone", "Popup.onShow", "Popup.onHaveFocus:true"}));
    EXPECT_EQ(host.CountLog("BasePopup Canvas/Popup: mainPanel is not set"), 1);
    EXPECT_EQ(host.CountLog("BasePopup Canvas/Popup: blackPanel is not set"), 1);
    popup.Hide();
    EXPECT_FALSE(Active("Popup"));
    EXPECT_EQ(Take(), (Strings{"Popup.onHideDone", "Popup.onHide", "Popup.onLostFocus:true"}));
}

TEST_F(Screens, ShowingAScreenThatHidesAllSwitchesTheOthersOffInListOrder) {
    UIGroup& group = Group();
    group.ShowScreen(&S("A"));
    group.ShowScreen(&S("C"));
    Take();
    auto* gamePlay = host.Find("EventController/GamePlay")->GetComponent<GamePlayGroup>();
    std::vector<ScreenUI*> states;
    // Notes the game state at the moment A has gone off, while the others are still to be
    // switched. This listener is added after the journal's own, so the journal line is written
    // first.
    S("A").onHideDone.AddListener([&] { states.push_back(gamePlay->GameState()); });
    group.ShowScreen(&S("B"));
    // C, on top, keeps the focus it had; the bookkeeping after A's switch-off hands it the state.
    EXPECT_EQ(Take(), (Strings{"A.onHideDone", "A.onHide", "A.onLostFocus:false", "C.onHideDone", "C.onHide",
                               "C.onLostFocus:false", "B.onShow", "B.onHaveFocus:true"}));
    EXPECT_EQ(states, std::vector<ScreenUI*>{&S("C")});
    EXPECT_FALSE(Active("A"));
    EXPECT_FALSE(Active("C"));
    // A and C have left the order by now, so B starts again at 1.
    EXPECT_EQ(S("B").ShowOrder(), 1);
    EXPECT_EQ(group.CountScreenShowing(), 1) << "counted while its show fade still runs";
}

TEST_F(Screens, AScreenShownOnTopTakesTheFocusAndGivesItBackWhenItsHideEnds) {
    UIGroup& group = Group();
    auto* gamePlay = host.Find("EventController/GamePlay")->GetComponent<GamePlayGroup>();
    group.ShowScreen(&S("A"));
    group.ShowScreen(&S("C"));
    EXPECT_TRUE(S("A").IsShow());
    EXPECT_FALSE(S("A").IsFocus());
    EXPECT_EQ(S("A").ShowOrder(), 1);
    EXPECT_EQ(S("C").ShowOrder(), 2);
    EXPECT_EQ(gamePlay->GameState(), &S("C"));

    group.HideScreen(&S("C"), true);
    // The place in the order is given up when the hide starts; the focus moves only when the fade
    // is over.
    EXPECT_EQ(S("C").ShowOrder(), 0);
    EXPECT_FALSE(S("A").IsFocus()) << "not before the hide fade ends";
    // Exactly the length of C's fade, so the focus must be back in the frame that ends it.
    Wait(0.4);
    EXPECT_TRUE(S("A").IsFocus());
    EXPECT_EQ(gamePlay->GameState(), &S("A"));

    Take();
    group.HideScreen(&S("C"), true);
    EXPECT_EQ(Take(), Strings{}) << "hiding a hidden screen does nothing";
}

TEST_F(Screens, HidingTheTopOfThreeScreensGivesTheFocusToTheOneJustUnderIt) {
    UIGroup& group = Group();
    auto* gamePlay = host.Find("EventController/GamePlay")->GetComponent<GamePlayGroup>();
    // Shown out of their list order, so neither the oldest nor the last listed is the one under.
    group.ShowScreen(&S("D"));
    // Lets D's fade end first, so no show is still running when the other screens come on top.
    Wait(0.4);
    group.ShowScreen(&S("A"));
    group.ShowScreen(&S("C"));
    ASSERT_TRUE(S("D").IsShow() && S("A").IsShow() && S("C").IsShow());

    // D was shown first and is also the later of the two left in the list, so picking by age or by
    // list place would choose D. Only the show order, D then A then C, leads to A.
    group.HideScreen(&S("C"), true);
    Wait(0.4);
    EXPECT_TRUE(S("A").IsFocus());
    EXPECT_FALSE(S("D").IsFocus());
    EXPECT_EQ(gamePlay->GameState(), &S("A"));
}

TEST_F(Screens, AMissingScreenClassIsOneErrorLineAndNoScreen) {
    // SCENE has no such screen, so the lookup comes back empty and logs a line in place of failing
    // hard.
    EXPECT_FALSE(Group().ScreenInGame());
    EXPECT_EQ(host.CountLog("UIGroup Canvas: no ScreenInGame under the UI group"), 1);
    EXPECT_TRUE(Group().ScreenLevelWin()) << "present screens are found by their class";
}

} // namespace
