/*
 * Pins down the order in which the engine calls component hooks as objects are loaded, switched,
 * added and destroyed. Probes and a few local classes write lines such as "A.Update" to a shared
 * Journal; a test changes the world, steps the host and compares the lines, using JournalOf to
 * pick out the hooks of interest. The Journal keeps growing, so tests clear it between the phases
 * they compare. A Probe's react callback runs inside its hooks, which is how changes are made in
 * the middle of a pass.
 */
#include "EngineProbe.h"

#include "engine/play/HeadlessHost.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using EngineTest::Journal;
using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

class Lifecycle : public ::testing::Test {
protected:
    // The host member is constructed before this body runs, so the probes are reset with the host
    // already there and each test starts from an empty Journal.
    Lifecycle() { EngineTest::ResetProbes(); }
    Engine::HeadlessHost host;
};

TEST_F(Lifecycle, WakesInSceneOrderStartsBeforeTheFirstUpdateAndTearsDownChildrenInsideTheirParent) {
    host.LoadSceneString(R"({"objects": [
        {"name": "Root", "components": [{"type": "Probe", "label": "R1"}, {"type": "Probe", "label": "R2"}],
         "children": [{"name": "Child", "components": [{"type": "Probe"}],
                       "children": [{"name": "Grand", "components": [{"type": "Probe"}]}]}]},
        {"name": "Second", "components": [{"type": "Probe"}]}]})");
    // Awake and OnEnable come as a pair for each component, not as two passes over the scene. The
    // walk is depth first: Grand wakes before Second because the whole tree under Root is finished
    // first. No Start appears yet, as loading alone does not run a frame.
    EXPECT_EQ(Journal(),
              (Strings{"R1.Awake", "R1.OnEnable", "R2.Awake", "R2.OnEnable", "Child.Awake", "Child.OnEnable",
                       "Grand.Awake", "Grand.OnEnable", "Second.Awake", "Second.OnEnable"}));

    Journal().clear();
    host.Step();
    const Strings all = {"R1", "R2", "Child", "Grand", "Second"};
    Strings expected;
    // Once awake, components are called pass by pass: a hook runs for all five before the next
    // hook begins, which gives 4 x 5 = 20 lines in scene order.
    for (const char* hook : {"Start", "Update", "LateUpdate", "OnGUI"}) {
        for (const auto& who : all) {
            expected.push_back(who + "." + hook);
        }
    }
    EXPECT_EQ(Journal(), expected);

    Journal().clear();
    host.Step();
    EXPECT_TRUE(JournalOf({"Start", "Awake", "OnEnable"}).empty()) << "Start runs once";
    EXPECT_EQ(JournalOf({"Update"}).size(), all.size());

    Journal().clear();
    Engine::Destroy(host.Find("Root"));
    EXPECT_TRUE(JournalOf({"OnDisable", "OnDestroy"}).empty()) << "a destroy waits for the frame's end";
    host.Step();
    // Disabling goes from parent to child and is complete for the whole tree before the first
    // OnDestroy. Destroying then goes from the deepest child upwards, so a parent outlives its
    // children, while R1 and R2 on the same object keep their order.
    EXPECT_EQ(JournalOf({"OnDisable", "OnDestroy"}),
              (Strings{"R1.OnDisable", "R2.OnDisable", "Child.OnDisable", "Grand.OnDisable",
                       "Grand.OnDestroy", "Child.OnDestroy", "R1.OnDestroy", "R2.OnDestroy"}));
    EXPECT_EQ(host.Find("Root"), nullptr);
    EXPECT_NE(host.Find("Second"), nullptr);
}

TEST_F(Lifecycle, InactiveObjectsAndDisabledComponentsSleepUntilSwitchedOn) {
    host.LoadSceneString(R"({"objects": [
        {"name": "Off", "active": false, "components": [{"type": "Probe"}],
         "children": [{"name": "Under", "components": [{"type": "Probe"}]}]},
        {"name": "Quiet", "components": [{"type": "Probe", "enabled": false}]}]})");
    // Awake reaches a disabled component on an active object, nothing reaches an inactive one.
    EXPECT_EQ(Journal(), (Strings{"Quiet.Awake"}));
    host.Step(2);
    EXPECT_EQ(Journal(), (Strings{"Quiet.Awake"}));

    Engine::GameObject& off = *host.Find("Off");
    // Find takes a path with slashes and reaches objects that are inactive.
    Engine::GameObject& under = *host.Find("Off/Under");
    Journal().clear();
    // The hooks run inside SetActive, before any step. Under wakes as well because only its parent
    // was holding it back.
    off.SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"Off.Awake", "Off.OnEnable", "Under.Awake", "Under.OnEnable"}));
    host.Step();
    EXPECT_EQ(JournalOf({"Start", "Update"}),
              (Strings{"Off.Start", "Under.Start", "Off.Update", "Under.Update"}));

    struct Switch {
        const char* what;
        std::function<void()> act;
        Strings calls;    // what the switch itself calls
        Strings updating; // who updates in the next frame
    };
    // The rows build on one another, so their order matters: each begins in the state the one
    // before it left. Under, for example, is switched off in the third row and stays off, which is
    // why the later rows list only Off when the parent is switched.
    const std::vector<Switch> switches = {
        {"parent off", [&] { off.SetActive(false); }, {"Off.OnDisable", "Under.OnDisable"}, {}},
        {"parent on again: no second Awake",
         [&] { off.SetActive(true); },
         {"Off.OnEnable", "Under.OnEnable"},
         {"Off.Update", "Under.Update"}},
        {"child off", [&] { under.SetActive(false); }, {"Under.OnDisable"}, {"Off.Update"}},
        {"parent off over an inactive child", [&] { off.SetActive(false); }, {"Off.OnDisable"}, {}},
        {"parent on leaves the child asleep", [&] { off.SetActive(true); }, {"Off.OnEnable"}, {"Off.Update"}},
        {"same state twice is no change", [&] { off.SetActive(true); }, {}, {"Off.Update"}},
        {"component enabled: Start on the next frame",
         [&] { host.Find("Quiet")->GetComponent<Probe>()->SetEnabled(true); },
         {"Quiet.OnEnable"},
         {"Quiet.Start", "Off.Update", "Quiet.Update"}},
        {"component disabled",
         [&] { host.Find("Quiet")->GetComponent<Probe>()->SetEnabled(false); },
         {"Quiet.OnDisable"},
         {"Off.Update"}},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.what);
        Journal().clear();
        s.act();
        // Compared before the step, so these calls must come from the switch itself and not from
        // the next frame.
        EXPECT_EQ(Journal(), s.calls);
        Journal().clear();
        host.Step();
        // Awake is in the filter so that waking a component a second time would fail the row.
        EXPECT_EQ(JournalOf({"Start", "Update", "Awake"}), s.updating);
    }
}

TEST_F(Lifecycle, WhatAFrameAddsWakesAtOnceAndUpdatesFromTheNextFrame) {
    host.LoadSceneString(R"({"objects": [{"name": "Maker", "components": [{"type": "Probe"}]}]})");
    auto* maker = host.Find("Maker")->GetComponent<Probe>();
    maker->react = [&](Probe& self, std::string_view hook) {
        // The lookup limits this to one object: from the second frame on, Maker/Made exists and
        // nothing more is made.
        if (hook == "Update" && !host.Find("Maker/Made")) {
            Engine::GameObject& made = Engine::World::Get().CreateGameObject("Made", self.GetGameObject());
            made.AddComponent<Probe>();
        }
    };
    host.Step();
    // Made.Awake follows Maker.Update because it runs inside that call. Made has no Start or
    // Update line here, although the Update pass was still going on when it was added.
    EXPECT_EQ(JournalOf({"Awake", "OnEnable", "Start", "Update"}),
              (Strings{"Maker.Awake", "Maker.OnEnable", "Maker.Start", "Maker.Update", "Made.Awake",
                       "Made.OnEnable"}));
    Journal().clear();
    host.Step();
    // The Start pass comes before the Update pass, so the newcomer's Start precedes even the
    // Update of the older Maker.
    EXPECT_EQ(JournalOf({"Start", "Update"}), (Strings{"Made.Start", "Maker.Update", "Made.Update"}));
    EXPECT_EQ(host.Find("Maker/Made")->GetComponent<Probe>()->GetGameObject(), host.Find("Maker/Made"));
}

// Made during the Start pass, it wakes at once but waits for the next frame's Start and Update,
// as anything a frame adds does.
TEST_F(Lifecycle, AComponentMadeInStartIsNotUpdatedBeforeTheNextFrame) {
    host.LoadSceneString(R"({"objects": [{"name": "Maker", "components": [{"type": "Probe"}]}]})");
    host.Find("Maker")->GetComponent<Probe>()->react = [&](Probe& self, std::string_view hook) {
        if (hook == "Start") {
            Engine::World::Get().CreateGameObject("Made", self.GetGameObject()).AddComponent<Probe>();
        }
    };
    host.Step();
    EXPECT_EQ(JournalOf({"Awake", "Start", "Update"}),
              (Strings{"Maker.Awake", "Maker.Start", "Made.Awake", "Maker.Update"}));
    Journal().clear();
    host.Step();
    EXPECT_EQ(JournalOf({"Start", "Update"}), (Strings{"Made.Start", "Maker.Update", "Made.Update"}));
}

// A switched-off sibling that an Awake switches on gets its own Awake before its OnEnable.
TEST_F(Lifecycle, ASiblingEnabledFromAnAwakeIsAwakenedBeforeItsOnEnable) {
    Engine::World& world = Engine::World::Get();
    // Without this, AddComponent would wake each probe at once, before its label and react are
    // set. Activation is held back until both probes are ready, and ResumeActivation then wakes
    // them.
    world.SuspendActivation();
    Engine::GameObject& go = world.CreateGameObject("O");
    Probe& first = go.AddComponent<Probe>();
    first.label = "First";
    Probe& second = go.AddComponent<Probe>();
    second.label = "Second";
    second.SetEnabled(false);
    first.react = [&](Probe&, std::string_view hook) {
        if (hook == "Awake") {
            second.SetEnabled(true);
        }
    };
    world.ResumeActivation();
    // Second is enabled while First.Awake is still running, yet its own pair of calls waits until
    // First.OnEnable is done.
    EXPECT_EQ(JournalOf({"Awake", "OnEnable"}),
              (Strings{"First.Awake", "First.OnEnable", "Second.Awake", "Second.OnEnable"}));
}

// Components that override only some hooks, declared in the ways a game's classes declare them.
// Each pass walks only the classes that override its hook, so a hook missed here is never called.
class OnlyLate : public Engine::Component {
public:
    void LateUpdate() override { Journal().push_back("OnlyLate.LateUpdate"); }
};
// Has no Update, so the frame's Update pass has nothing to call on it after its one Start.
class OnlyStart : public Engine::Component {
public:
    void Start() override { Journal().push_back("OnlyStart.Start"); }
};
// Name is virtual so that the shared Update can report which class it ran for.
class UpdatesInBase : public Engine::Component {
public:
    void Update() override { Journal().push_back(std::string(Name()) + ".Update"); }
    virtual const char* Name() const { return "UpdatesInBase"; }
};
// The override of Update sits in the base class. A check that looked only at what this class
// declares itself would miss it.
class InheritsUpdate : public UpdatesInBase {
    const char* Name() const override { return "InheritsUpdate"; }
};
// Both hooks are private here, yet a virtual call through Component still reaches them, since
// access is checked against the type used in the call. Code that names them through this class
// from outside is refused.
class PrivateHooks : public Engine::Component {
    void FixedUpdate() override { Journal().push_back("PrivateHooks.FixedUpdate"); }
    void OnGUI() override { Journal().push_back("PrivateHooks.OnGUI"); }
};
// The second overload makes a plain &OverloadedUpdate::Update ambiguous, so finding the override
// takes more than naming the member.
class OverloadedUpdate : public Engine::Component {
public:
    void Update() override { Journal().push_back("OverloadedUpdate.Update"); }
    void Update(int) {}
};

TEST_F(Lifecycle, EachPassCallsTheHooksAClassOverridesHoweverItDeclaresThem) {
    // A quarter is exact in binary floating point, so a later step of 0.25 makes exactly one fixed
    // update due, with no rounding to tip it either way.
    Engine::Time::SetFixedDeltaTime(0.25f);
    Engine::GameObject& go = Engine::World::Get().CreateGameObject("O");
    go.AddComponent<OnlyLate>();
    go.AddComponent<OnlyStart>();
    go.AddComponent<InheritsUpdate>();
    go.AddComponent<PrivateHooks>();
    go.AddComponent<OverloadedUpdate>();
    go.Attach(std::make_shared<UpdatesInBase>()); // made without Component::Make: called for every hook
    // No time passes in this frame, so no FixedUpdate is due, but Start, Update, LateUpdate and
    // OnGUI still run.
    host.Step(1, 0.0);
    EXPECT_EQ(Journal(), (Strings{"OnlyStart.Start", "InheritsUpdate.Update", "OverloadedUpdate.Update",
                                  "UpdatesInBase.Update", "OnlyLate.LateUpdate", "PrivateHooks.OnGUI"}));
    Journal().clear();
    host.Step(1, 0.25);
    EXPECT_EQ(Journal(),
              (Strings{"PrivateHooks.FixedUpdate", "InheritsUpdate.Update", "OverloadedUpdate.Update",
                       "UpdatesInBase.Update", "OnlyLate.LateUpdate", "PrivateHooks.OnGUI"}));
}

// The passes read each component's switches as its turn comes, whatever happened earlier in
// the same pass.
TEST_F(Lifecycle, ASwitchDuringAPassHoldsForTheRestOfThatPass) {
    // How C stands before the observed frame: on throughout, switched off after a frame in which
    // its Start ran, or switched off before any frame so that its Start is still owed.
    enum class COff { Never, AfterItsStart, FromTheStart };
    struct Case {
        const char* what;
        COff cOff;
        std::function<void(Probe& a, Probe& c)> inAUpdate;
        Strings frame; // Start, Update and LateUpdate lines of the frame
        Strings next;  // ... and of the frame after
    };
    const Strings all = {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"};
    const std::vector<Case> cases = {
        {"a later one disabled is skipped",
         COff::Never,
         [](Probe&, Probe& c) { c.SetEnabled(false); },
         {"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"},
         {"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}},
        {"disabled and enabled again before its turn", COff::Never,
         [](Probe&, Probe& c) {
             // Only the state at C's own turn counts, so going off and on before then costs it no
             // call. The next row does the same through the object.
             c.SetEnabled(false);
             c.SetEnabled(true);
         },
         all, all},
        {"its object switched off and on again", COff::Never,
         [](Probe&, Probe& c) {
             c.gameObject().SetActive(false);
             c.gameObject().SetActive(true);
         },
         all, all},
        {"an earlier one disabling itself misses the later passes",
         COff::Never,
         [](Probe& a, Probe&) { a.SetEnabled(false); },
         {"A.Update", "B.Update", "C.Update", "B.LateUpdate", "C.LateUpdate"},
         {"B.Update", "C.Update", "B.LateUpdate", "C.LateUpdate"}},
        {"a started one enabled again runs in the same pass", COff::AfterItsStart,
         [](Probe&, Probe& c) { c.SetEnabled(true); }, all, all},
        {"one never started waits for the next frame's Start",
         COff::FromTheStart,
         [](Probe&, Probe& c) { c.SetEnabled(true); },
         {"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"},
         {"C.Start", "A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each row keeps the switches of one case from leaking into the next.
        Engine::HeadlessHost fresh;
        EngineTest::ResetProbes();
        fresh.LoadSceneString(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]},
                                              {"name": "B", "components": [{"type": "Probe"}]},
                                              {"name": "C", "components": [{"type": "Probe"}]}]})");
        Probe& a = *fresh.Find("A")->GetComponent<Probe>();
        Probe& cp = *fresh.Find("C")->GetComponent<Probe>();
        cp.SetEnabled(c.cOff != COff::FromTheStart);
        // This frame uses up the Start of every enabled probe, so a C.Start seen later can only
        // come from the case where C was off from the beginning.
        fresh.Step();
        if (c.cOff == COff::AfterItsStart) {
            cp.SetEnabled(false);
        }
        // Limits the action to the first observed frame. The second then shows what lasts: a
        // disabled C stays away, for example, without being disabled again.
        bool done = false;
        a.react = [&](Probe& self, std::string_view hook) {
            if (hook == "Update" && !done) {
                done = true;
                // A is first in the scene, so this runs before B and C have had their turn in the
                // Update pass.
                c.inAUpdate(self, cp);
            }
        };
        Journal().clear();
        fresh.Step();
        EXPECT_EQ(JournalOf({"Start", "Update", "LateUpdate"}), c.frame);
        Journal().clear();
        fresh.Step();
        EXPECT_EQ(JournalOf({"Start", "Update", "LateUpdate"}), c.next);
    }
}

// Destroyed components leave every pass and their places are reused by later ones: frame after
// frame, an earlier component destroys the oldest of the others (at once or at the frame's end,
// its component or its object) and makes a new one.
TEST_F(Lifecycle, ComponentsDestroyedAndMadeFrameAfterFrameAreCalledWhileTheyLive) {
    Engine::World& world = Engine::World::Get();
    Engine::GameObject& maker = world.CreateGameObject("M");
    Probe& m = maker.AddComponent<Probe>();
    std::vector<std::string> live; // the others in attach order
    int made = 0;
    auto make = [&] {
        // The counter only rises, so a name is never used twice. That matters because destroying
        // just the component leaves its object behind, and Find must not return such a leftover
        // for a later victim.
        const std::string name = "N" + std::to_string(made++);
        world.CreateGameObject(name).AddComponent<Probe>();
        live.push_back(name);
    };
    for (int i = 0; i < 4; ++i) {
        make();
    }
    host.Step();
    // The two remainders below repeat together every six frames, so twelve frames go through each
    // mix of when and what to destroy twice.
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        const std::string victim = live.front();
        const bool atOnce = frame % 2 == 0;
        const bool wholeObject = frame % 3 == 0;
        // Built before the step because make() appends to live during it, and the newcomer must
        // not be expected yet. A victim destroyed at once misses its Update, while one destroyed
        // at the frame's end still gets it. Frame 0 expects M, N1, N2 and N3; frame 1, whose
        // victim is N1, expects M and N1 to N4.
        Strings expected = {"M.Update"};
        for (size_t i = atOnce ? 1 : 0; i < live.size(); ++i) {
            expected.push_back(live[i] + ".Update");
        }
        bool done = false;
        m.react = [&](Probe&, std::string_view hook) {
            if (hook != "Update" || done) {
                return;
            }
            done = true;
            Engine::GameObject* go = host.Find(victim);
            // The two branches have unrelated pointer types, so one is cast to the common base to
            // give the conditional a single type.
            Engine::Object* target =
                wholeObject ? static_cast<Engine::Object*>(go) : go->GetComponent<Probe>();
            atOnce ? Engine::DestroyImmediate(target) : Engine::Destroy(target);
            make();
        };
        // What the previous frame made starts now.
        const Strings starts = frame > 0 ? Strings{live.back() + ".Start"} : Strings{};
        Journal().clear();
        host.Step();
        EXPECT_EQ(JournalOf({"Update"}), expected);
        EXPECT_EQ(JournalOf({"Start"}), starts);
        // One is removed for each one made, so live is back to four names and the next oldest is
        // now in front.
        live.erase(live.begin());
    }
}

// An object no scene holds, freed during a pass without being destroyed, is not called again.
TEST_F(Lifecycle, AComponentFreedWithoutADestroyIsNotCalled) {
    Engine::GameObject& first = Engine::World::Get().CreateGameObject("First");
    Probe& dropper = first.AddComponent<Probe>();
    // Made directly and not through the World, so this pointer is what keeps the object alive. Its
    // probe still joins the passes, as the first Update lines show.
    auto loose = std::make_shared<Engine::GameObject>("Loose");
    loose->AddComponent<Probe>();
    host.Step();
    EXPECT_EQ(JournalOf({"Update"}), (Strings{"First.Update", "Loose.Update"}));
    dropper.react = [&](Probe&, std::string_view hook) {
        if (hook == "Update") {
            // Loose goes away in the middle of the Update pass, just before its own turn, so the
            // pass must skip an entry that no longer exists. In the second frame the pointer is
            // already empty and the reset does nothing.
            loose.reset();
        }
    };
    Journal().clear();
    host.Step(2);
    EXPECT_EQ(JournalOf({"Update", "LateUpdate"}),
              (Strings{"First.Update", "First.LateUpdate", "First.Update", "First.LateUpdate"}));
}

} // namespace
