#include "EngineProbe.h"

#include "engine/HeadlessHost.h"
#include "engine/Time.h"
#include "engine/World.h"

#include <gtest/gtest.h>

using EngineTest::Journal;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

Engine::Routine FireAfter(double seconds, bool realtime, int64_t* firedAt) {
    if (realtime) {
        co_await Engine::WaitRealtime{seconds};
    } else {
        co_await Engine::WaitSeconds{seconds};
    }
    *firedAt = Engine::Time::FrameCount();
}

Engine::Routine Waits(const bool* flag) {
    Journal().push_back("R.begin@" + std::to_string(Engine::Time::FrameCount()));
    co_await Engine::NextFrame{};
    Journal().push_back("R.next@" + std::to_string(Engine::Time::FrameCount()));
    co_await Engine::EndOfFrame{};
    Journal().push_back("R.end@" + std::to_string(Engine::Time::FrameCount()));
    co_await Engine::WaitUntil{[flag] {
        return *flag;
    }};
    Journal().push_back("R.until@" + std::to_string(Engine::Time::FrameCount()));
}

// Ticks once a frame; stops itself after `stopAfter` ticks when asked to.
Engine::Routine Ticker(Probe* self, int* ticks, const Engine::RoutineId* selfId, int stopAfter) {
    for (;;) {
        ++*ticks;
        if (stopAfter > 0 && *ticks == stopAfter) {
            self->StopCoroutine(*selfId);
        }
        co_await Engine::NextFrame{};
    }
}

TEST(Routines, TimedWaitsFireOnTheFrameTheirTimeIsReached) {
    struct Case {
        const char* what;
        bool realtime;
        float scale;
        double seconds;
        int64_t frame; // 0: never within 20 frames of 0.25 s
    };
    const Case cases[] = {
        {"scaled, due on a frame's stamp", false, 1.0f, 1.0, 4},
        {"scaled, just before a stamp", false, 1.0f, 0.7, 3},
        {"scaled, just after a stamp", false, 1.0f, 0.8, 4},
        {"scaled at half speed", false, 0.5f, 1.0, 8},
        {"scaled stands still at time scale 0", false, 0.0f, 0.1, 0},
        {"real time ignores the time scale", true, 0.0f, 1.0, 4},
        {"real time at half speed", true, 0.5f, 0.8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Engine::Time::SetTimeScale(c.scale);
        int64_t firedAt = 0;
        host.Find("P")->GetComponent<Probe>()->StartCoroutine(FireAfter(c.seconds, c.realtime, &firedAt));
        host.Step(20, 0.25);
        EXPECT_EQ(firedAt, c.frame);
        EXPECT_EQ(Engine::World::Get().RoutineCount(), c.frame ? 0u : 1u);
    }
}

TEST(Routines, FrameWaitsResumeAtTheirPointOfTheFrame) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
    bool flag = false;
    host.Find("P")->GetComponent<Probe>()->StartCoroutine(Waits(&flag));
    EXPECT_EQ(Journal().back(), "R.begin@0") << "runs at once up to its first wait";
    host.Step(2);
    flag = true;
    host.Step(2);
    Strings seen;
    for (const auto& line : Journal()) {
        if (line.starts_with("R.") || line == "P.Update" || line == "P.LateUpdate" || line == "P.OnGUI") {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, (Strings{"R.begin@0",                                                  //
                             "P.Update", "R.next@1", "P.LateUpdate", "P.OnGUI", "R.end@1", //
                             "P.Update", "P.LateUpdate", "P.OnGUI",                        //
                             "P.Update", "R.until@3", "P.LateUpdate", "P.OnGUI",           //
                             "P.Update", "P.LateUpdate", "P.OnGUI"}));
    EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
}

TEST(Routines, StopForGoodWhenStoppedSwitchedOffOrDestroyed) {
    struct Case {
        const char* what;
        int stopAfter; // the routine stops itself after this many ticks
        std::function<void(Engine::HeadlessHost&, Probe&, Engine::RoutineId)> stop;
        std::function<void(Engine::HeadlessHost&)> after; // switches things back on
        int ticks = 2;
    };
    auto reactivate = [](Engine::HeadlessHost& h) {
        h.Find("Parent")->SetActive(true);
        h.Find("Parent/P")->SetActive(true);
    };
    const Case cases[] = {
        {"StopCoroutine", 0, [](auto&, Probe& p, Engine::RoutineId id) { p.StopCoroutine(id); }, {}},
        {"StopAllCoroutines", 0, [](auto&, Probe& p, Engine::RoutineId) { p.StopAllCoroutines(); }, {}},
        {"StopCoroutine from inside itself", 2, {}, {}},
        {"its object switched off", 0,
         [](auto&, Probe& p, Engine::RoutineId) { p.gameObject().SetActive(false); }, reactivate},
        {"its parent switched off", 0,
         [](auto& h, Probe&, Engine::RoutineId) { h.Find("Parent")->SetActive(false); }, reactivate},
        {"its object destroyed (at the frame's end, after one more tick)",
         0,
         [](auto&, Probe& p, Engine::RoutineId) { Engine::Destroy(p.GetGameObject()); },
         {},
         3},
        {"its component destroyed at once",
         0,
         [](auto&, Probe& p, Engine::RoutineId) { Engine::DestroyImmediate(&p); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "Parent", "children": [
            {"name": "P", "components": [{"type": "Probe"}]}]}]})");
        Probe& probe = *host.Find("Parent/P")->GetComponent<Probe>();
        int ticks = 0;
        Engine::RoutineId id;
        id = probe.StartCoroutine(Ticker(&probe, &ticks, &id, c.stopAfter));
        ASSERT_TRUE(id);
        host.Step();
        EXPECT_EQ(ticks, 2);
        if (c.stop) {
            c.stop(host, probe, id);
        }
        host.Step();
        if (c.after) {
            c.after(host);
        }
        host.Step(3);
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
    }
}

Engine::Routine WaitsOn(std::function<bool()> predicate, bool* resumed) {
    co_await Engine::WaitUntil{predicate};
    *resumed = true;
}

TEST(Routines, AWaitConditionThatStopsItsOwnRoutineEndsIt) {
    const std::pair<const char*, std::function<void(Probe&)>> cases[] = {
        {"StopAllCoroutines",
         [](Probe& p) {
             p.StopAllCoroutines();
         }},
        {"its object switched off",
         [](Probe& p) {
             p.gameObject().SetActive(false);
         }},
        {"its component destroyed at once",
         [](Probe& p) {
             Engine::DestroyImmediate(&p);
         }},
    };
    for (const auto& [what, stop] : cases) {
        SCOPED_TRACE(what);
        Engine::HeadlessHost host;
        EngineTest::ResetProbes();
        host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Probe& probe = *host.Find("P")->GetComponent<Probe>();
        bool resumed = false;
        auto predicate = [&probe, stop = stop] {
            stop(probe);
            return true;
        };
        ASSERT_TRUE(probe.StartCoroutine(WaitsOn(predicate, &resumed)));
        host.Step(2);
        EXPECT_FALSE(resumed);
        EXPECT_EQ(Engine::World::Get().RoutineCount(), 0u);
    }
}

TEST(Routines, CannotStartOnAnInactiveObject) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(
        R"({"objects": [{"name": "P", "active": false, "components": [{"type": "Probe"}]}]})");
    int ticks = 0;
    Engine::RoutineId none;
    Probe& probe = *host.Find("P")->GetComponent<Probe>();
    EXPECT_FALSE(probe.StartCoroutine(Ticker(&probe, &ticks, &none, 0)));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(host.HasLog("Coroutine couldn't be started because the game object 'P' is inactive!"));
}

} // namespace
