#include "EngineProbe.h"

#include "engine/HeadlessHost.h"
#include "engine/World.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using EngineTest::Journal;
using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() { EngineTest::ResetProbes(); }
    Engine::HeadlessHost host;
};

TEST_F(Lifecycle, WakesInSceneOrderStartsBeforeTheFirstUpdateAndTearsDownChildrenInsideTheirParent) {
    host.LoadSceneString(R"({"objects": [
        {"name": "Root", "components": [{"type": "Probe", "label": "R1"}, {"type": "Probe", "label": "R2"}],
         "children": [{"name": "Child", "components": [{"type": "Probe"}],
                       "children": [{"name": "Grand", "components": [{"type": "Probe"}]}]}]},
        {"name": "Second", "components": [{"type": "Probe"}]}]})");
    EXPECT_EQ(Journal(),
              (Strings{"R1.Awake", "R1.OnEnable", "R2.Awake", "R2.OnEnable", "Child.Awake", "Child.OnEnable",
                       "Grand.Awake", "Grand.OnEnable", "Second.Awake", "Second.OnEnable"}));

    Journal().clear();
    host.Step();
    const Strings all = {"R1", "R2", "Child", "Grand", "Second"};
    Strings expected;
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
    Engine::GameObject& under = *host.Find("Off/Under");
    Journal().clear();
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
        EXPECT_EQ(Journal(), s.calls);
        Journal().clear();
        host.Step();
        EXPECT_EQ(JournalOf({"Start", "Update", "Awake"}), s.updating);
    }
}

TEST_F(Lifecycle, WhatAFrameAddsWakesAtOnceAndUpdatesFromTheNextFrame) {
    host.LoadSceneString(R"({"objects": [{"name": "Maker", "components": [{"type": "Probe"}]}]})");
    auto* maker = host.Find("Maker")->GetComponent<Probe>();
    maker->react = [&](Probe& self, std::string_view hook) {
        if (hook == "Update" && !host.Find("Maker/Made")) {
            Engine::GameObject& made = Engine::World::Get().CreateGameObject("Made", self.GetGameObject());
            made.AddComponent<Probe>();
        }
    };
    host.Step();
    EXPECT_EQ(JournalOf({"Awake", "OnEnable", "Start", "Update"}),
              (Strings{"Maker.Awake", "Maker.OnEnable", "Maker.Start", "Maker.Update", "Made.Awake",
                       "Made.OnEnable"}));
    Journal().clear();
    host.Step();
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
    EXPECT_EQ(JournalOf({"Awake", "OnEnable"}),
              (Strings{"First.Awake", "First.OnEnable", "Second.Awake", "Second.OnEnable"}));
}

} // namespace
