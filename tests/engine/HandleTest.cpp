/*
 * Checks that handles read null once their target is destroyed, and that destroying things from
 * inside a hook does not upset the pass in progress. A probe's reaction does the destroying in the
 * middle of a frame, and the journal shows which calls the victims still got. Deferred and
 * immediate destruction are compared for both objects and components. The last test installs a
 * throwing assert handler to observe access through a dead handle.
 */
#include "EngineProbe.h"

#include "engine/render/Camera.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using EngineTest::Journal;
using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

// Matches the name with its dot, so a longer name that starts the same way is not picked up.
// FixedUpdate is left out because the number of fixed steps depends on time, not on destruction.
Strings LinesOf(std::string_view who) {
    Strings out;
    for (const auto& line : Journal()) {
        if (line.starts_with(std::string(who) + ".") && !line.ends_with(".FixedUpdate")) {
            out.push_back(line);
        }
    }
    return out;
}

// A driver destroys a victim from inside its Update; the victim updates after it in the frame.
TEST(Handles, ReadNullAfterDestroyAtTheFramesEndOrAtOnceAndNeverDangle) {
    struct Case {
        const char* what;
        bool immediate;
        bool component; // destroy the component, not its object
        bool aliveRightAfter;
        Strings victimFrame;
    };
    // Deferred destruction lets the victim finish the frame, while immediate destruction in the
    // driver's Update comes before the victim's turn, so no Update line is expected there.
    const Strings deferred = {"Victim.Update", "Victim.LateUpdate", "Victim.OnGUI", "Victim.OnDisable",
                              "Victim.OnDestroy"};
    const Strings immediate = {"Victim.OnDisable", "Victim.OnDestroy"};
    const Case cases[] = {
        {"Destroy object", false, false, true, deferred},
        {"Destroy component", false, true, true, deferred},
        {"DestroyImmediate object", true, false, false, immediate},
        {"DestroyImmediate component", true, true, false, immediate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own host, so objects and reactions from the case before cannot
        // interfere.
        Engine::HeadlessHost fresh;
        EngineTest::ResetProbes();
        fresh.LoadSceneString(R"({"objects": [{"name": "Driver", "components": [{"type": "Probe"}]},
            {"name": "Victim", "components": [{"type": "Probe"}],
             "children": [{"name": "Kid", "components": [{"type": "Probe"}]}]}]})");
        Engine::GameObject* victimObject = fresh.Find("Victim");
        Engine::Ref<Engine::GameObject> objectRef(victimObject);
        Engine::Ref<Probe> probeRef(victimObject->GetComponent<Probe>());
        // A handle to the base type made from the probe's handle must go null together with it.
        Engine::Ref<Engine::Component> baseRef = probeRef;
        Engine::Ref<Probe> kidRef(fresh.Find("Victim/Kid")->GetComponent<Probe>());
        fresh.Step();

        bool aliveRightAfter = false;
        fresh.Find("Driver")->GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
            // The reaction stays installed in later frames. When the whole object was destroyed
            // its handle is null by then and this returns early. In the component cases the object
            // lives on, so the target below is null and both calls receive a null pointer.
            if (hook != "Update" || !objectRef) {
                return;
            }
            Engine::Object* target =
                c.component ? static_cast<Engine::Object*>(probeRef.Get()) : objectRef.Get();
            for (int twice = 0; twice < 2; ++twice) { // a second call is a no-op
                c.immediate ? Engine::DestroyImmediate(target) : Engine::Destroy(target);
            }
            // Read inside the hook, because after the frame the deferred cases would read null as
            // well.
            aliveRightAfter = static_cast<bool>(probeRef);
        };
        Journal().clear();
        fresh.Step();
        EXPECT_EQ(aliveRightAfter, c.aliveRightAfter);
        EXPECT_EQ(LinesOf("Victim"), c.victimFrame);
        EXPECT_FALSE(probeRef);
        EXPECT_FALSE(baseRef);
        EXPECT_EQ(probeRef.Get(), nullptr);
        EXPECT_EQ(static_cast<bool>(objectRef), c.component) << "a component's object outlives it";
        EXPECT_EQ(static_cast<bool>(kidRef), c.component) << "children go with their object";
        if (c.component) {
            EXPECT_EQ(objectRef->GetComponent<Probe>(), nullptr);
        }

        // Once the memory is released and reused, the stale handles still read null (ASan watches).
        fresh.Step(2);
        // Many new probes make it likely that the freed address is used again. A handle that
        // compared addresses alone could then seem alive, or equal to one of the new probes.
        for (int i = 0; i < 64; ++i) {
            Engine::World::Get().CreateGameObject("New").AddComponent<Probe>();
        }
        fresh.Step();
        EXPECT_FALSE(probeRef);
        EXPECT_EQ(static_cast<bool>(kidRef), c.component);
        EXPECT_TRUE(probeRef == nullptr);
        for (Probe* p : Engine::FindObjectsOfType<Probe>()) {
            EXPECT_FALSE(probeRef == p);
        }
    }
}

TEST(Handles, AHookMayDestroyOrSwitchOffOthersWhileAPassWalksThem) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "A", "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Probe"}]}, {"name": "C", "components": [{"type": "Probe"}]}]})");
    host.Step();
    host.Find("A")->GetComponent<Probe>()->react = [&](Probe& self, std::string_view hook) {
        if (hook == "Update") {
            Engine::DestroyImmediate(host.Find("B"));
            // C is switched off, not destroyed, so it gets OnDisable without OnDestroy, and its
            // Update later in the same pass is skipped.
            host.Find("C")->SetActive(false);
            Engine::DestroyImmediate(&self); // itself, in the middle of its own call
        }
    };
    Journal().clear();
    host.Step();
    // The order follows the calls in the hook: B goes completely, C is disabled, then A ends
    // itself. No LateUpdate appears, since none of the three is still active by that stage.
    EXPECT_EQ(
        JournalOf({"Update", "LateUpdate", "OnDisable", "OnDestroy"}),
        (Strings{"A.Update", "B.OnDisable", "B.OnDestroy", "C.OnDisable", "A.OnDisable", "A.OnDestroy"}));
    Journal().clear();
    host.Step();
    EXPECT_TRUE(JournalOf({"Update", "LateUpdate", "OnDisable", "OnDestroy"}).empty());
}

} // namespace

TEST(Handles, ReachingThroughAStaleHandleAsserts) {
    Engine::HeadlessHost host;
    // Throwing from the handler leaves the access before the null pointer is used, and turns the
    // assertion into something the test can expect.
    auto previous = Engine::SetAssertHandler(
        [](const Engine::AssertFailure& f) { throw std::logic_error(std::string(f.message)); });
    auto& go = Engine::World::Get().CreateGameObject("Gone");
    Engine::Ref<Engine::GameObject> ref(&go);
    EXPECT_EQ(ref->GetName(), "Gone");
    Engine::DestroyImmediate(&go);
    EXPECT_THROW(ref->GetName(), std::logic_error);
    // A handle that was never given a target asserts in the same way as one whose target has died.
    EXPECT_THROW((void)*Engine::Ref<Engine::Camera>(), std::logic_error);
    // Puts the earlier handler back so that later assertions do not reach this throwing one.
    Engine::SetAssertHandler(std::move(previous));
}
