/*
 * Steps a headless host in fixed quarter-second frames and compares tweened values, completion
 * counts and handles at chosen times. Tweens are created through the free functions, set up by
 * chained calls and moved on by host.Step, so nothing progresses between steps. Setter lambdas
 * write to locals of the test, which therefore have to outlive the tweens. The cases go from
 * single curves to time scale, delays, loops and sequences, and then to killing by id, by
 * destroyed object and from inside a callback.
 */
#include "engine/time/Ease.h"
#include "engine/play/HeadlessHost.h"
#include "engine/time/Time.h"
#include "engine/time/TweenManager.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Engine::Ease;
using Engine::LoopType;
using Engine::Tween;
using Engine::Tweens::Float;

namespace {

// Frames of a quarter second: every chosen time falls on a frame's stamp.
constexpr double DT = 0.25;

// Gives each test its own host and a clock that only runs forward. The times passed to At are
// counted from the start of the test, so they have to rise from call to call.
class Tweens : public ::testing::Test {
protected:
    void TearDown() override { Engine::Time::SetTimeScale(1.0f); }
    // Steps to `seconds` of clock time since the test began.
    void At(double seconds) {
        // The small margin keeps a rounding error from adding a frame. From 0.25, At(0.5) takes
        // exactly one step, and a time already reached takes none.
        while (elapsed + 1e-9 < seconds) {
            host.Step(1, DT);
            elapsed += DT;
        }
    }
    Engine::HeadlessHost host;
    double elapsed = 0;
};

// The ends are compared exactly because some curves don't meet them by formula alone: an
// exponential one starts from 2^-10, about 0.001, unless 0 is treated as a special case.
TEST(Ease, EndsAreExactAndCurvesKeepTheirShape) {
    for (Ease e :
         {Ease::Linear, Ease::InExpo, Ease::OutExpo, Ease::InElastic, Ease::OutBounce, Ease::InOutBack}) {
        EXPECT_EQ(Engine::EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(Engine::EaseValue(e, 1.0f), 1.0f);
        EXPECT_EQ(Engine::EaseValue(e, 2.0f), 1.0f) << "past the end stays at the end";
    }
    EXPECT_FLOAT_EQ(Engine::EaseValue(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(Engine::EaseValue(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_GT(Engine::EaseValue(Ease::OutBack, 0.7f), 1.0f) << "back-out overshoots before it settles";
    EXPECT_LT(Engine::EaseValue(Ease::InBack, 0.2f), 0.0f) << "back-in pulls back first";
}

// Each case on a host of its own, whose teardown puts the time scale back.
TEST(TweenTiming, ValuesAtChosenTimesInScaledAndUnscaledTime) {
    struct Case {
        const char* what;
        float timeScale;
        bool unscaled;
        std::vector<float> expected; // at 0.25, 0.5, 0.75, 1.0, 1.25 s of clock time
    };
    // At half speed a frame adds 0.125 s, so the value grows by 1.25 and is only at 6.25 after
    // five frames. At full speed the end comes in the fourth frame, and the fifth shows that it
    // holds.
    const Case cases[] = {
        {"scaled at speed 1", 1.0f, false, {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}},
        {"scaled at half speed", 0.5f, false, {1.25f, 2.5f, 3.75f, 5.0f, 6.25f}},
        {"scaled stands at time scale 0", 0.0f, false, {0, 0, 0, 0, 0}},
        {"unscaled ignores time scale 0", 0.0f, true, {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost local;
        Engine::Time::SetTimeScale(c.timeScale);
        // No case can produce -1, so an expected 0 at time scale 0 also proves that the setter was
        // called while the tween stood still.
        float value = -1;
        int completions = 0;
        Float(0, 10, 1.0f, [&](float v) { value = v; })
            .SetEase(Ease::Linear)
            .SetUpdate(c.unscaled)
            .OnComplete([&] { ++completions; });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            local.Step(1, DT);
            EXPECT_FLOAT_EQ(value, c.expected[i]) << "at " << (i + 1) * DT << " s";
        }
        // A case completes only if its last expected value is the end value of 10, and then just
        // once, even though a further frame follows.
        EXPECT_EQ(completions, c.expected.back() == 10.0f ? 1 : 0);
    }
}

TEST_F(Tweens, EaseDelayAndScaleOfAnObject) {
    auto& go = Engine::World::Get().CreateGameObject("Panel");
    // Scale is given only an end value and starts from the object's own scale, so that is set to
    // zero first.
    go.transform().SetLocalScale(Engine::Vector3(0, 0, 0));
    Engine::Tweens::Scale(go, Engine::Vector3(2, 2, 2), 1.0f).SetEase(Ease::InQuad).SetDelay(0.5f);
    At(0.5);
    EXPECT_FLOAT_EQ(go.transform().localScale().x, 0.0f) << "still waiting out its delay";
    // Of the 1.0 s, 0.5 went into the delay, so progress is 0.5. Squared that is 0.25, and 0.25 *
    // 2 = 0.5.
    At(1.0);
    EXPECT_FLOAT_EQ(go.transform().localScale().x, 0.5f) << "half way on a quadratic-in curve: a quarter";
    At(1.5);
    EXPECT_EQ(go.transform().localScale(), Engine::Vector3(2, 2, 2));
}

TEST_F(Tweens, KillByIdStopsWithoutCompletingUnlessAsked) {
    float a = 0, b = 0, c = 0;
    std::vector<std::string> done;
    // An id names a group and need not be unique. Two tweens share "Anim7" here, which is why Kill
    // returns 2 below.
    Float(0, 10, 1.0f, [&](float v) { a = v; }).SetEase(Ease::Linear).SetId("Anim7").OnComplete([&] {
        done.push_back("a");
    });
    Float(0, 10, 1.0f, [&](float v) { b = v; }).SetEase(Ease::Linear).SetId("Anim7").OnComplete([&] {
        done.push_back("b");
    });
    Float(0, 10, 1.0f, [&](float v) { c = v; }).SetEase(Ease::Linear).SetId("Other").OnComplete([&] {
        done.push_back("c");
    });
    At(0.5);
    EXPECT_TRUE(Engine::Tweens::IsTweening("Anim7"));
    EXPECT_EQ(Engine::Tweens::Kill("Anim7"), 2);
    EXPECT_FALSE(Engine::Tweens::IsTweening("Anim7"));
    At(1.5);
    EXPECT_FLOAT_EQ(a, 5.0f) << "a killed tween stays where it was";
    EXPECT_FLOAT_EQ(b, 5.0f);
    EXPECT_FLOAT_EQ(c, 10.0f) << "other ids run on";
    EXPECT_EQ(done, std::vector<std::string>{"c"}) << "no completion for a killed tween";

    Float(0, 10, 1.0f, [&](float v) { a = v; }).SetId("Anim7").OnComplete([&] { done.push_back("a2"); });
    At(1.75);
    // Passing true finishes the tween instead of leaving it where it is: the setter gets the end
    // value and OnComplete runs, both before Kill returns.
    EXPECT_EQ(Engine::Tweens::Kill("Anim7", true), 1);
    EXPECT_FLOAT_EQ(a, 10.0f) << "completing jumps to the end";
    EXPECT_EQ(done.back(), "a2");
    // "Other" ended by itself at 1.0 s and both "Anim7" groups were killed, so nothing is left to
    // count.
    EXPECT_EQ(Engine::Tweens::KillAll(), 0);
}

TEST_F(Tweens, KilledWithItsTargetWhenTheObjectIsDestroyed) {
    auto& panel = Engine::World::Get().CreateGameObject("Panel");
    auto& owner = Engine::World::Get().CreateGameObject("Owner");
    int completions = 0;
    float value = 0;
    // A scale tween is tied to the object it changes. The Float below only writes to a local and
    // knows no object, so it needs SetLink to end with one.
    Tween scale =
        Engine::Tweens::Scale(panel, Engine::Vector3(3, 3, 3), 1.0f).OnComplete([&] { ++completions; });
    Tween linked =
        Float(0, 1, 1.0f, [&](float v) { value = v; }).SetLink(owner).OnComplete([&] { ++completions; });
    At(0.25);
    Engine::Destroy(&panel);
    Engine::Destroy(&owner);
    At(0.5); // destroyed at the end of this frame
    // Read after the frame in which the owner was destroyed, because the tween may still move
    // during that frame. From here on, panel and owner must not be used.
    const float frozen = value;
    // Runs well past the tweens' length of one second, so a completion that was merely late would
    // show.
    At(2.0);
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(linked.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(value, frozen);
    EXPECT_EQ(Engine::TweenManager::Current().ActiveCount(), 0u);
}

TEST(TweenTiming, LoopsRestartYoyoAndForEver) {
    struct Case {
        const char* what;
        int loops;
        LoopType type;
        std::vector<float> expected; // every quarter second from 0.25 s to 2.5 s
        bool completes;
    };
    // On the boundary between two cycles the value is the end of the finished one: restart shows
    // 10 at 1.0 s and 2.5 a frame later. Two yoyo cycles end where they began, at 0, and stay
    // there. A loop count of -1 never completes.
    const Case cases[] = {
        {"restart twice", 2, LoopType::Restart, {2.5f, 5, 7.5f, 10, 2.5f, 5, 7.5f, 10, 10, 10}, true},
        {"yoyo twice", 2, LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 0, 0}, true},
        {"yoyo for ever", -1, LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::HeadlessHost local;
        float value = -1;
        int completions = 0;
        Tween t = Float(0, 10, 1.0f, [&](float v) { value = v; })
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnComplete([&] { ++completions; });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            local.Step(1, DT);
            EXPECT_NEAR(value, c.expected[i], 1e-4) << "at " << (i + 1) * DT << " s";
        }
        // Completion is reported once for the whole tween, not once for each loop.
        EXPECT_EQ(completions, c.completes ? 1 : 0);
        EXPECT_EQ(t.IsActive(), !c.completes);
    }
}

TEST_F(Tweens, SequencePlaysStepsInOrderAndCompletesOnce) {
    std::vector<std::string> journal;
    float fade = -1, other = -1;
    auto seq = Engine::Tweens::NewSequence();
    seq.Append(Float(0, 1, 0.5f, [&](float v) { fade = v; }).SetEase(Ease::Linear).OnComplete([&] {
        journal.push_back("fade done");
    }));
    // Join starts together with the step appended before it, so it runs from 0 to 0.25 s. The next
    // appended step waits for the longer fade, which ends at 0.5 s.
    seq.Join(Float(5, 6, 0.25f, [&](float v) { other = v; }).SetEase(Ease::Linear));
    seq.AppendInterval(0.5f);
    // The fade takes 0.5 s and the interval another 0.5 s, so the callback is due at 1.0 s. It is
    // the last step, and the sequence completes in the same frame, just after it.
    seq.AppendCallback([&] { journal.push_back("callback"); });
    seq.SetId("EffectUI_SHOW9").OnComplete([&] { journal.push_back("sequence done"); });

    At(0.25);
    EXPECT_FLOAT_EQ(fade, 0.5f);
    EXPECT_FLOAT_EQ(other, 6.0f) << "a joined step runs alongside the first";
    At(0.5);
    EXPECT_EQ(journal, std::vector<std::string>{"fade done"});
    At(0.75);
    EXPECT_EQ(journal.size(), 1u) << "the interval holds the callback back";
    At(1.0);
    EXPECT_EQ(journal, (std::vector<std::string>{"fade done", "callback", "sequence done"}));
    EXPECT_FALSE(Engine::Tweens::IsTweening("EffectUI_SHOW9"));
}

TEST_F(Tweens, KillingASequenceKillsItsStepsAndARestartedSequenceStartsItsStepsOver) {
    float value = -1;
    int stepDone = 0;
    auto seq = Engine::Tweens::NewSequence();
    seq.Append(Float(0, 10, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear).OnComplete([&] {
        ++stepDone;
    }));
    seq.SetLoops(2, LoopType::Restart).SetId("S");
    // The first cycle uses up 1.0 s, and the remaining 0.25 s of the second gives 2.5. The step's
    // own OnComplete has run once, for the finished cycle.
    At(1.25);
    EXPECT_FLOAT_EQ(value, 2.5f) << "the second cycle starts the step over";
    EXPECT_EQ(stepDone, 1);
    // The step has no id of its own. It stops because the sequence that owns it is killed, and the
    // half-finished second cycle doesn't count as done.
    Engine::Tweens::Kill("S");
    At(3.0);
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_EQ(stepDone, 1);
    EXPECT_EQ(Engine::TweenManager::Current().ActiveCount(), 0u);
}

TEST_F(Tweens, CallbacksMayStartAndKillTweensOfTheSameId) {
    // The shape of a popup: its completion shows the next animation under the same id.
    float value = 0;
    std::vector<std::string> journal;
    Float(0, 1, 0.25f, [&](float v) { value = v; }).SetId("Anim1").OnComplete([&] {
        journal.push_back("first done");
        // The finishing tween has to be out of the running set before its callback is called.
        // Otherwise this Kill would find it and return 1.
        EXPECT_EQ(Engine::Tweens::Kill("Anim1"), 0) << "a completing tween is no longer running";
        Float(1, 0, 0.5f, [&](float v) { value = v; }).SetEase(Ease::Linear).SetId("Anim1").OnComplete([&] {
            journal.push_back("second done");
        });
    });
    At(0.25);
    EXPECT_EQ(journal, std::vector<std::string>{"first done"});
    EXPECT_FLOAT_EQ(value, 1.0f) << "a tween started in a tween pass waits for the next pass";
    At(0.5);
    // The second tween first moves in this pass: 0.25 s of its 0.5 s takes it from 1 half way down
    // to 0.
    EXPECT_FLOAT_EQ(value, 0.5f);
    At(0.75);
    EXPECT_EQ(journal.back(), "second done");
}

TEST_F(Tweens, StaleHandlesStayStaleWhenSlotsAreReused) {
    float v = 0;
    Tween first = Float(0, 1, 0.25f, [&](float x) { v = x; });
    At(0.25);
    ASSERT_FALSE(first.IsActive());
    Tween second = Float(0, 1, 1.0f, [&](float x) { v = x; });
    // Both handles hold the same index, so the index alone can't tell the finished tween from the
    // one now in its slot.
    EXPECT_EQ(second.Id().index, first.Id().index) << "the slot is reused";
    // If the old handle still reached the slot, this would rename and kill the second tween. The
    // chained call on a dead handle has to be harmless, and it must not register the new id
    // either.
    first.SetId("stale").Kill();
    EXPECT_TRUE(second.IsActive()) << "the old handle reaches nothing";
    EXPECT_FALSE(Engine::Tweens::IsTweening("stale"));
}

} // namespace
