/*
 * Drives whole frames through a headless host and compares what happened with exact expected
 * results. Probes, a recording platform and renderer, frame hooks and a coroutine all write to one
 * journal, so a single comparison fixes their order relative to each other. The other tests feed
 * chosen time steps to Step and check clamping, scaling, fixed steps, pause and quit. The journal
 * is static and outlives a host, so tests that read it reset it first and clear it again after
 * their setup frames.
 */
#include "EngineProbe.h"

#include "engine/play/HeadlessHost.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "engine/null/NullRenderer.h"

#include <gtest/gtest.h>
#include <limits>

using EngineTest::Journal;
using EngineTest::JournalOf;
using EngineTest::Probe;
using Strings = std::vector<std::string>;

namespace {

class RecordingPlatform : public Engine::IPlatform {
public:
    void PollEvents(Engine::InputEventQueue&) override {
        // The frame number goes into the line to show that the count has already moved on when
        // events are polled: the second frame logs 2, not 1.
        Journal().push_back("Platform.Poll@" + std::to_string(Engine::Time::FrameCount()));
    }
};

class RecordingRenderer : public Engine::NullRenderer {
public:
    void BeginFrame(Engine::Color) override { Journal().push_back("Renderer.Begin"); }
    void Draw(const Engine::DrawList& list) override {
        // The command count shows that what the draw hooks added in this frame has reached the
        // renderer.
        Journal().push_back("Renderer.Draw " + std::to_string(list.Commands().size()));
    }
    void Present() override { Journal().push_back("Renderer.Present"); }
};

// Started between two frames, it first resumes in the next one, after Update, and then again at
// the end of that same frame, after Present.
Engine::Routine NextThenEnd() {
    co_await Engine::NextFrame{};
    Journal().push_back("Routine.NextFrame");
    co_await Engine::EndOfFrame{};
    Journal().push_back("Routine.EndOfFrame");
}

TEST(Frames, RunTheirStagesInOrder) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]},
                                         {"name": "Doomed", "components": [{"type": "Probe"}]}]})");
    RecordingPlatform platform;
    RecordingRenderer renderer;
    Engine::World& world = Engine::World::Get();
    host.SetBackend(&platform, &renderer);
    // Equal to the time step of the measured frame, so exactly one FixedUpdate is expected there.
    Engine::Time::SetFixedDeltaTime(0.25f);
    host.Step(1, 0.0); // everything starts
    Engine::GameObject& doomed = *host.Find("Doomed");
    auto* p = host.Find("P")->GetComponent<Probe>();
    p->StartCoroutine(NextThenEnd());
    p->react = [&](Probe&, std::string_view hook) {
        if (hook == "OnGUI") {
            // Destroy is deferred. The object outlasts rendering and the coroutine's end-of-frame
            // part, and its OnDestroy comes just before the end-of-frame action queued here.
            Engine::Destroy(&doomed);
            world.RunAtEndOfFrame([] { Journal().push_back("EndOfFrameAction"); });
        }
    };
    doomed.SetActive(false); // keeps its lines out of the way until it is destroyed
    // Registered out of order on purpose: each runs at its phase's one place in the frame.
    const std::pair<Engine::FramePhase, const char*> hooks[] = {
        {Engine::FramePhase::AfterGui, "Hook.AfterGui"},
        {Engine::FramePhase::Gui, "Hook.Gui"},
        {Engine::FramePhase::DrawCanvases, "Hook.DrawCanvases"},
        {Engine::FramePhase::DrawWorld, "Hook.DrawWorld"},
        {Engine::FramePhase::BeforeRender, "Hook.BeforeRender"},
        {Engine::FramePhase::Tweens, "Hook.Tweens"},
        {Engine::FramePhase::Early, "Hook.Early"},
    };
    for (const auto& [phase, line] : hooks) {
        // The text is copied into a string the hook owns, and the phase is copied as well, because
        // the hook runs after this loop's bindings are gone.
        world.AddFrameHook(phase, [line = std::string(line), phase = phase, &world] {
            Journal().push_back(line);
            if (phase == Engine::FramePhase::DrawWorld || phase == Engine::FramePhase::DrawCanvases) {
                // One quad from each of the two draw phases makes the 2 in the expected
                // "Renderer.Draw 2".
                world.Draws().AddQuad({});
            }
        });
    }
    Engine::MainThreadDispatcher::Enqueue([] { Journal().push_back("Dispatcher"); });
    // Pause is delivered inside the next frame, after polling and before the early hooks. The
    // updates of that frame still run.
    host.Pause();

    // Drops the lines of the starting frame and of switching off the doomed object, so the list
    // below covers one frame.
    Journal().clear();
    host.Step(1, 0.25);
    EXPECT_EQ(Journal(), (Strings{"Platform.Poll@2",    "P.Pause",          "Hook.Early",
                                  "Dispatcher",         "P.FixedUpdate",    "P.Update",
                                  "Routine.NextFrame",  "Hook.Tweens",      "P.LateUpdate",
                                  "Hook.BeforeRender",  "Hook.DrawWorld",   "Hook.DrawCanvases",
                                  "Renderer.Begin",     "Renderer.Draw 2",  "P.OnGUI",
                                  "Hook.Gui",           "Renderer.Present", "Hook.AfterGui",
                                  "Routine.EndOfFrame", "Doomed.OnDestroy", "EndOfFrameAction"}));
}

TEST(Frames, AdvanceTimeFromTheManualClockScaledAndClamped) {
    struct Case {
        float scale;
        float maxDelta;
        double dt;
        float delta, unscaled;
    };
    // In the last case 0.5 is clamped to 0.125 and then doubled to 0.25, while the unscaled delta
    // stays 0.5. These values are exact in binary, so the totals after two frames are simply twice
    // the delta.
    const Case cases[] = {
        {1.0f, 0.5f, 0.25, 0.25f, 0.25f},
        {0.5f, 0.5f, 0.25, 0.125f, 0.25f},
        {0.0f, 0.5f, 0.25, 0.0f, 0.25f}, // paused game time, real time runs on
        {2.0f, 0.125f, 0.5, 0.25f,
         0.5f}, // a long frame is clamped before scaling; unscaled follows the clock
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", max " << c.maxDelta << ", dt " << c.dt);
        Engine::HeadlessHost fresh;
        Engine::Time::SetTimeScale(c.scale);
        Engine::Time::SetMaximumDeltaTime(c.maxDelta);
        fresh.Step(2, c.dt);
        EXPECT_FLOAT_EQ(Engine::Time::DeltaTime(), c.delta);
        EXPECT_FLOAT_EQ(Engine::Time::UnscaledDeltaTime(), c.unscaled);
        EXPECT_DOUBLE_EQ(Engine::Time::GameTime(), 2.0 * c.delta);
        EXPECT_DOUBLE_EQ(Engine::Time::UnscaledTime(), 2.0 * c.unscaled);
        // Real time follows the steps given to the host, whatever the scale and the clamp.
        EXPECT_DOUBLE_EQ(Engine::Time::RealtimeSinceStartup(), 2.0 * c.dt);
        EXPECT_EQ(Engine::Time::FrameCount(), 2);
    }
}

TEST(Frames, RefuseATimeScaleThatIsNotFinite) {
    Engine::HeadlessHost host;
    Engine::Time::SetTimeScale(0.5f);
    for (float scale : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        Engine::Time::SetTimeScale(scale);
        EXPECT_FLOAT_EQ(Engine::Time::TimeScale(), 0.5f);
    }
    // Only the first of the three values prints as plain "inf", hence a single matching line.
    EXPECT_EQ(host.CountLog("Time scale inf refused: it must be a finite number"), 1);
    host.Step(1, 0.1);
    // The refused values left 0.5 in force, so a step of 0.1 gives 0.05.
    EXPECT_FLOAT_EQ(Engine::Time::DeltaTime(), 0.05f);
}

TEST(Frames, RunFixedStepsFromTheScaledTimeAccumulator) {
    struct Case {
        const char* what;
        float scale;
        std::vector<double> dts;
        std::vector<int> steps;
    };
    // With a fixed step of 0.125, the first case runs like this: 0.1875 gives one step and leaves
    // 0.0625; the next 0.1875 brings it to 0.25, two steps and nothing left; 0.25 gives two more;
    // 0.0625 is too short for one. In the last case 0.25 times 4 is 1.0, cut to 0.25, so two steps
    // run and nothing is owed to the next frame.
    const Case cases[] = {
        {"remainders carry over", 1.0f, {0.1875, 0.1875, 0.25, 0.0625}, {1, 2, 2, 0}},
        {"scaled up", 2.0f, {0.0625, 0.0625}, {1, 1}},
        {"time scale 0", 0.0f, {0.5, 0.5}, {0, 0}},
        {"a long frame is clamped", 1.0f, {10.0}, {2}},
        // A high scale after a hitch owes no steps: the accumulator keeps at most the maximum frame time.
        {"steps stop at the maximum frame time", 4.0f, {0.25, 0.0625}, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost fresh;
        EngineTest::ResetProbes();
        Engine::Time::SetFixedDeltaTime(0.125f);
        Engine::Time::SetMaximumDeltaTime(0.25f);
        fresh.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        // A frame of zero length starts the probe without putting time into the accumulator, so
        // the counts begin from zero.
        fresh.Step(1, 0.0);
        int steps = 0;
        fresh.Find("P")->GetComponent<Probe>()->react = [&](Probe&, std::string_view hook) {
            if (hook == "FixedUpdate") {
                ++steps;
                EXPECT_TRUE(Engine::Time::InFixedStep());
                // Inside a fixed step the delta reads as the fixed step, not as the frame's own
                // scaled delta.
                EXPECT_FLOAT_EQ(Engine::Time::DeltaTime(), 0.125f);
            } else if (hook == "Update") {
                EXPECT_FALSE(Engine::Time::InFixedStep());
            }
        };
        Engine::Time::SetTimeScale(c.scale);
        std::vector<int> seen;
        for (double dt : c.dts) {
            // Counts are per frame, so a step that slips into a neighbouring frame fails even when
            // the total is right.
            steps = 0;
            fresh.Step(1, dt);
            seen.push_back(steps);
        }
        EXPECT_EQ(seen, c.steps);
    }
}

TEST(Frames, DeliverPauseResumeAndQuitToEnabledComponentsThenStop) {
    Engine::HeadlessHost host;
    EngineTest::ResetProbes();
    host.LoadSceneString(R"({"objects": [{"name": "P", "components": [{"type": "Probe"},
                                         {"type": "Probe", "label": "Off", "enabled": false}]}]})");
    host.Step();
    Journal().clear();
    host.Pause();
    host.Step();
    host.Resume();
    // Resume and Pause are both requested before a single frame. They must arrive separately and
    // in order, not cancel each other out.
    host.Pause();
    host.Step();
    EXPECT_EQ(JournalOf({"Pause", "Resume", "Update"}),
              (Strings{"P.Pause", "P.Update", "P.Resume", "P.Pause", "P.Update"}));

    Journal().clear();
    host.Quit();
    host.Step();
    EXPECT_EQ(Journal(), (Strings{"P.Quit"})) << "the quit frame runs no updates";
    EXPECT_TRUE(Engine::World::Get().IsQuitting());
    host.Step(3);
    // Calling the world directly, without the host, also does nothing once it is quitting.
    Engine::World::Get().Frame();
    EXPECT_EQ(Journal(), (Strings{"P.Quit"}));
    Engine::World::Get().Shutdown();
    // The disabled probe gets OnDestroy but no OnDisable, since it was not enabled. Quit had
    // skipped it for the same reason.
    EXPECT_EQ(Journal(), (Strings{"P.Quit", "P.OnDisable", "P.OnDestroy", "Off.OnDestroy"}));
}

} // namespace
