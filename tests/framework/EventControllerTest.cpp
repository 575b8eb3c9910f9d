/*
 * Tests how EventController collects receivers below its object and below a static container, then
 * forwards events and frame callbacks to them. Scenes are built from JSON with Probe components,
 * which write each call they receive to one shared journal. A test loads a scene, raises events or
 * steps the host, and compares the journal through Take, which also empties it for the next check.
 * Further tests cover replacing the controller on a scene change, delayed events and a start-up
 * held back by consent.
 */
#include "framework/EventController.h"
#include "common/FrameworkHost.h"
#include "engine/core/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"

#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"
#include <fstream>

#include <gtest/gtest.h>

using namespace Tovik;

namespace {

// One journal for all probes, so the order between different receivers can be checked. It is
// global and outlives a test, which is why SetUp clears it.
std::vector<std::string> g_Journal;

// Records every forward and event it receives as "<what>:<id>".
class Probe : public _BaseBehaviour,
              public IController,
              public IEventListener,
              public IEventAwake,
              public IEventStart,
              public IEventUpdate,
              public IEventFixedUpdate,
              public IEventLateUpdate,
              public IEventPauseApp,
              public IEventQuitApp {
public:
    std::string id;
    // When this event arrives, the probe raises reraiseAs from inside its handler. The two must
    // differ, or the probe would keep triggering itself without end.
    std::string reraiseOn;
    std::string reraiseAs;
    std::string switchOffOn; // on this event, switch the object at switchOffPath off
    std::string destroyOn;   // on this event, destroy the object at switchOffPath at once
    std::string switchOffPath;

    void LocateController() override { g_Journal.push_back("locate:" + id); }
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam&) override {
        // Logged before any reaction, so this probe's own line comes ahead of the lines that a
        // nested raise adds.
        g_Journal.push_back(std::string(gameEvent) + ":" + id);
        if (gameEvent == reraiseOn) {
            EventController::RaiseEvent(reraiseAs);
        }
        if (auto* target = Engine::World::Get().FindObjectByPath(switchOffPath);
            target && gameEvent == switchOffOn) {
            target->SetActive(false);
        }
        if (gameEvent == destroyOn) {
            // Destroyed on the spot and not at a later point of the frame, so the object
            // disappears while the controller is still walking its receivers.
            Engine::World::Get().DestroyImmediate(Engine::World::Get().FindObjectByPath(switchOffPath));
        }
    }
    void BehaviourAwake() override { g_Journal.push_back("awake:" + id); }
    void BehaviourStart() override { g_Journal.push_back("start:" + id); }
    void BehaviourUpdate(float) override { g_Journal.push_back("update:" + id); }
    void BehaviourFixedUpdate(float) override { g_Journal.push_back("fixed:" + id); }
    void BehaviourLateUpdate(float) override { g_Journal.push_back("late:" + id); }
    void BehaviourPauseApp(bool isPause) override {
        g_Journal.push_back((isPause ? "pause:" : "resume:") + id);
    }
    void BehaviourQuitApp() override { g_Journal.push_back("quit:" + id); }

    // Describing these fields is what lets a scene set them by name, as in "id": "A".
    BOOST_DESCRIBE_CLASS(Probe, (), (id, reraiseOn, reraiseAs, switchOffOn, destroyOn, switchOffPath), (), ())
};

// Holds start-up until the test accepts.
class HoldingConsent : public Engine::Component, public IConsentHold {
public:
    // Static, so a test can play the user's answer at a moment it chooses without looking the
    // component up. It stays set until SetUp clears it.
    static inline std::function<void()> s_Done;
    static inline int s_Calls = 0;
    void StartGetConsent(const ServicesConfig*, std::function<void()> onGetDone) override {
        ++s_Calls;
        // Only stores the callback. Nothing is accepted until a test calls it.
        s_Done = std::move(onGetDone);
    }
};

class EventControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ComponentRegistry::Register<Probe>("Probe");
        Engine::ComponentRegistry::Register<HoldingConsent>("HoldingConsent");
        g_Journal.clear();
        // A callback left by an earlier test would belong to a controller of a scene that is gone.
        HoldingConsent::s_Done = nullptr;
        HoldingConsent::s_Calls = 0;
    }

    // Gives the lines that start with the prefix but empties the whole journal, so lines that do
    // not match are dropped too. Tests rely on this: after Take("locate") the awake lines no
    // longer disturb the next comparison.
    std::vector<std::string> Take(std::string_view prefix = "") {
        std::vector<std::string> out;
        for (const auto& line : g_Journal) {
            if (line.starts_with(prefix)) {
                out.push_back(line);
            }
        }
        g_Journal.clear();
        return out;
    }

    TestSupport::FrameworkHost host;
};

// Builds the JSON of an object whose name and probe id are the same. The extra text is pasted
// right after the id, so it must begin with a comma. From here on the plain name Probe means this
// function, which hides the class of the same name.
std::string Probe(std::string_view name, std::string_view extra = "") {
    return "{\"name\": \"" + std::string(name) + "\", \"components\": [{\"type\": \"Probe\", \"id\": \"" +
           std::string(name) + "\"" + std::string(extra) + "}]}";
}

using Lines = std::vector<std::string>;

TEST_F(EventControllerTest, NestedDeliveryReachesEveryListenerBeforeTheOuterWalkGoesOn) {
    host.LoadSceneString(
        R"({"objects": [{"name": "EC", "components": [{"type": "EventController"}], "children": [)" +
        Probe("A") + "," +
        Probe("B", R"(, "reraiseOn": "GamePlay.LEVEL_WIN", "reraiseAs": "GamePlay.NEW_GAME")") + "," +
        Probe("C") + "]}]}");
    // Drops the lines written during the load, so the next Take holds nothing but the event
    // deliveries.
    Take();
    EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN);
    // B raises NEW_GAME while LEVEL_WIN has reached only A and B. The nested event runs through A,
    // B and C before C gets LEVEL_WIN.
    EXPECT_EQ(Take(), (Lines{"GamePlay.LEVEL_WIN:A", "GamePlay.LEVEL_WIN:B", "GamePlay.NEW_GAME:A",
                             "GamePlay.NEW_GAME:B", "GamePlay.NEW_GAME:C", "GamePlay.LEVEL_WIN:C"}));
}

// A comes first in the walk and acts on B, which is next, so the controller has to check each
// receiver at its turn. C must still be reached in both cases.
TEST_F(EventControllerTest, AHandlerThatSwitchesOffOrDestroysALaterListenerStopsItsDelivery) {
    host.LoadSceneString(
        R"({"objects": [{"name": "EC", "components": [{"type": "EventController"}], "children": [)" +
        Probe("A", R"(, "switchOffOn": "NONE", "destroyOn": "SAVE_DATA", "switchOffPath": "EC/B")") + "," +
        Probe("B") + "," + Probe("C") + "]}]}");
    Take();
    EventController::RaiseEvent(EventList::NONE);
    EXPECT_EQ(Take(), (Lines{"NONE:A", "NONE:C"}));
    // B has to be active again, so that its missing SAVE_DATA line comes from being destroyed and
    // not from being switched off.
    host.Find("EC/B")->SetActive(true);
    EventController::RaiseEvent(EventList::SAVE_DATA);
    EXPECT_EQ(Take(), (Lines{"SAVE_DATA:A", "SAVE_DATA:C"}));
    EXPECT_EQ(host.Find("EC/B"), nullptr);
    EventController::RaiseEvent(EventList::NONE);
    // The frame callbacks go over the same receivers, so a step also tests the walk after B is
    // gone. Its start and update lines are filtered out by the prefix below.
    host.Step();
    EXPECT_EQ(Take("NONE"), (Lines{"NONE:A", "NONE:C"}));
}

TEST_F(EventControllerTest, WalksTwoLevelsAndTakesTheFirstReceiverOfAnObject) {
    // D sits three levels down; Twin carries two probes.
    host.LoadSceneString(
        R"({"objects": [{"name": "EC", "components": [{"type": "EventController"}], "children": [
        {"name": "A", "components": [{"type": "Probe", "id": "A"}], "children": [
            {"name": "B", "components": [{"type": "Probe", "id": "B"}], "children": [
                {"name": "D", "components": [{"type": "Probe", "id": "D"}]}]}]},
        {"name": "Twin", "components": [{"type": "Probe", "id": "T1"}, {"type": "Probe", "id": "T2"}]}]}]})");
    // A is one level below the controller and B two, so both are found, while D at three is not.
    // Of Twin's probes only the first counts.
    EXPECT_EQ(Take("locate"), (Lines{"locate:A", "locate:B", "locate:T1"}));
    EventController::RaiseEvent(EventList::NONE);
    EXPECT_EQ(Take(), (Lines{"NONE:A", "NONE:B", "NONE:T1"}));
    host.Step();
    EXPECT_EQ(Take("start"), (Lines{"start:A", "start:B", "start:T1"}));
}

// Separates two cases: an object inactive at load is never collected, even when it is switched on
// afterwards, while a collected one is skipped only as long as it is off.
TEST_F(EventControllerTest, ReceiversInactiveAtCollectionStayOutAndSwitchedOffOnesAreSkipped) {
    host.LoadSceneString(
        R"({"objects": [{"name": "EC", "components": [{"type": "EventController"}], "children": [
        {"name": "Off", "active": false, "components": [{"type": "Probe", "id": "Off"}]},)" +
        Probe("Later") + "]}]}");
    EXPECT_EQ(Take("awake"), (Lines{"awake:Later"}));
    host.Find("EC/Off")->SetActive(true);
    host.Find("EC/Later")->SetActive(false);
    EventController::RaiseEvent(EventList::SAVE_DATA);
    host.Step();
    // Off is active by now but was not collected, and Later was collected but is off, so neither
    // the event nor the frame leaves a line.
    EXPECT_EQ(Take(), Lines{});
    host.Find("EC/Later")->SetActive(true);
    EventController::RaiseEvent(EventList::SAVE_DATA);
    EXPECT_EQ(Take(), (Lines{"SAVE_DATA:Later"}));
}

// Shared stands after Own in the scene but comes first in each pair, because the static container
// is collected first. Each phase also finishes for both receivers before the next phase begins.
TEST_F(EventControllerTest, ForwardsEveryCallbackInCollectionOrderStaticContainerFirst) {
    host.LoadSceneString(R"({"objects": [
        {"name": "EC", "components": [{"type": "EventController"}], "children": [)" +
                         Probe("Own") + R"(]},
        {"name": "Static", "components": [{"type": "StaticObjectsContainer", "staticControllersParent": "Static/Controllers"}],
         "children": [{"name": "Controllers", "children": [)" +
                         Probe("Shared") + "]}]}]}");
    EXPECT_EQ(Take(), (Lines{"locate:Shared", "locate:Own", "awake:Shared", "awake:Own"}));
    Engine::Time::SetFixedDeltaTime(0.02f);
    // One millisecond is less than the 0.02 fixed step, so this frame has no fixed lines and shows
    // the start calls on their own.
    host.Step(1, 0.001);
    EXPECT_EQ(Take(),
              (Lines{"start:Shared", "start:Own", "update:Shared", "update:Own", "late:Shared", "late:Own"}));
    // The total reaches 0.022 s, enough for one fixed step, which comes before the update.
    host.Step(1, 0.021);
    EXPECT_EQ(Take(),
              (Lines{"fixed:Shared", "fixed:Own", "update:Shared", "update:Own", "late:Shared", "late:Own"}));
    host.Pause();
    host.Resume();
    host.Quit();
    // A frame after quitting must add nothing, so the quit lines stay the last ones.
    host.Step();
    EXPECT_EQ(Take(),
              (Lines{"pause:Shared", "pause:Own", "resume:Shared", "resume:Own", "quit:Shared", "quit:Own"}));
}

// Both files hold the same scene, so the second load brings a rival for the persistent controller
// and for the static container. The new controller wins, but the old container stays, and its
// receivers are awakened and started again.
TEST_F(EventControllerTest, ANewSceneControllerReplacesThePersistentOneAndStartsOver) {
    const std::string scene = R"({"objects": [
        {"name": "EC", "components": [{"type": "EventController", "m_IsDontDestroy": true}], "children": [)" +
                              Probe("Own") + R"(]},
        {"name": "Static", "components": [{"type": "StaticObjectsContainer", "staticControllersParent": "Static/Controllers"}],
         "children": [{"name": "Controllers", "children": [)" +
                              Probe("Shared") + "]}]}]}";
    auto first_file = host.DataDir() / "first.json";
    auto second_file = host.DataDir() / "second.json";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(first_file) << scene;
    std::ofstream(second_file) << scene;
    Engine::SceneManager::SetBuildScenes({first_file, second_file});
    host.LoadSceneFile(first_file);
    host.Step();
    EventController* first = EventController::Instance();
    StaticObjectsContainer* container = EventController::StaticObjects();
    ASSERT_NE(first, nullptr);
    // Reads null once the object is destroyed. The raw pointer is kept only for comparing
    // addresses and must not be dereferenced after the load.
    Engine::Ref<EventController> oldRef(first);
    // Removes the first scene's awake and start lines, so a count of 1 below belongs to the second
    // controller alone.
    Take();

    Engine::SceneManager::LoadScene("second");
    host.Step(2);
    ASSERT_EQ(Engine::SceneManager::GetActiveScene()->Name(), "second");
    EXPECT_NE(EventController::Instance(), first);
    EXPECT_EQ(oldRef.Get(), nullptr);
    EXPECT_EQ(EventController::StaticObjects(), container);
    // The container that came with the second scene must be gone, leaving the first as the only
    // one.
    EXPECT_EQ(Engine::World::Get().FindObjectsOfType<StaticObjectsContainer>().size(), 1u);
    Lines lines = Take();
    for (const char* expected : {"awake:Shared", "awake:Own", "start:Shared", "start:Own"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1) << expected;
    }
    // The replaced controller forwards nothing while it waits for its destruction.
    // One frame before the load and one after it: the replaced controller adds none.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "update:Shared"), 2);
}

// Neither controller takes over: the instance stays null, and a raised event goes nowhere without
// failing.
TEST_F(EventControllerTest, TwoControllersInTheFirstSceneFailAndForwardNothing) {
    host.LoadSceneString(R"({"objects": [
        {"name": "EC1", "components": [{"type": "EventController"}], "children": [)" +
                         Probe("A") + R"(]},
        {"name": "EC2", "components": [{"type": "EventController"}]}]})");
    host.Step(2);
    EXPECT_TRUE(host.HasLog("More than 1 EventController on Scene"));
    EventController::RaiseEvent(EventList::NONE);
    // This is the first Take of the test, so it also shows that the load itself produced no locate
    // or awake line.
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(EventController::Instance(), nullptr);
}

// Frames of 0.1 s let the wait count down in small steps. 1.9 s is short of the 2 s delay, the 10
// s at time scale 0 add nothing, and another 0.2 s completes it.
TEST_F(EventControllerTest, DelayedEventRunsOnScaledTimeAndStandsStillWhenFrozen) {
    host.LoadSceneString(
        R"({"objects": [{"name": "EC", "components": [{"type": "EventController"}], "children": [)" +
        Probe("A") + "]}]}");
    host.Step();
    Take();
    EventController::RaiseEventDelay(2.0f, EventList::GamePlay::NEW_GAME);
    host.AdvanceTime(1.9, 0.1);
    EXPECT_EQ(Take("GamePlay"), Lines{});
    Engine::Time::SetTimeScale(0.0f);
    host.AdvanceTime(10.0, 0.1);
    EXPECT_EQ(Take("GamePlay"), Lines{});
    Engine::Time::SetTimeScale(1.0f);
    host.AdvanceTime(0.2, 0.1);
    EXPECT_EQ(Take("GamePlay"), (Lines{"GamePlay.NEW_GAME:A"}));

    // Dropped when the controller's object goes away during the wait.
    EventController::RaiseEventDelay(0.5f, EventList::GamePlay::NEW_GAME);
    // Switching off is enough to lose the pending event. Switching on again in the same frame does
    // not bring it back, though the 1 s that follows is longer than the 0.5 s delay.
    host.Find("EC")->SetActive(false);
    host.Find("EC")->SetActive(true);
    host.AdvanceTime(1.0, 0.1);
    EXPECT_EQ(Take("GamePlay"), Lines{});
}

TEST_F(EventControllerTest, ConsentHoldsCollectionUntilAccepted) {
    Engine::Application::SetEditor(true); // lets plain log lines through the filter
    host.LoadSceneString(R"({"objects": [
        {"name": "EC", "components": [{"type": "EventController"}], "children": [)" +
                         Probe("A") + R"(]},
        {"name": "Consent", "components": [{"type": "HoldingConsent"}]}]})");
    host.Step(3);
    // Asked once, although three frames have passed without an answer.
    EXPECT_EQ(HoldingConsent::s_Calls, 1);
    // Locating happens before consent, while awake and everything after it waits. The controller's
    // object is switched off meanwhile, and events raised in this state are lost.
    EXPECT_EQ(Take(), (Lines{"locate:A"}));
    EXPECT_FALSE(host.Find("EC")->activeSelf());
    EventController::RaiseEvent(EventList::NONE);
    EXPECT_EQ(Take(), Lines{});
    EXPECT_FALSE(host.HasLog("EventController Start"));

    HoldingConsent::s_Done();
    EXPECT_TRUE(host.Find("EC")->activeSelf());
    // The callback awakens the receivers at once, without a frame. Start and the first update
    // follow in the next step.
    EXPECT_EQ(Take(), (Lines{"awake:A"}));
    host.Step();
    EXPECT_EQ(Take(), (Lines{"start:A", "update:A", "late:A"}));
    EXPECT_TRUE(host.HasLog("EventController Start"));
}

} // namespace
