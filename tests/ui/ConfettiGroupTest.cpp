/*
 * Plays a confetti show in a hosted scene and checks when each effect starts, where it is placed
 * and that stopping clears it. The expected places come from drawing the same random numbers in
 * advance, so the test depends on the number and order of the group's draws. The scene's effects
 * loop, which keeps the earlier ones playing while the later ones start.
 */
#include "ui/ConfettiGroup.h"
#include "common/FrameworkHost.h"
#include "engine/render/ParticleSystem.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Engine::Vector3;

// Four effects, a plain child between the first two, and an area too small for the distance.
constexpr const char* SCENE = R"({"objects": [{"name": "Confetti",
  "components": [{"type": "ConfettiGroup", "areaX": [-1, 1], "areaY": [0, 2], "radiusNoOverlap": 10}],
  "children": [
    {"name": "Fx0", "components": [{"type": "ParticleSystem", "burstCount": 5, "loop": true}]},
    {"name": "Plain"},
    {"name": "Fx1", "components": [{"type": "ParticleSystem", "burstCount": 5, "loop": true}]},
    {"name": "Fx2", "components": [{"type": "ParticleSystem", "burstCount": 5, "loop": true}]},
    {"name": "Fx3", "components": [{"type": "ParticleSystem", "burstCount": 5, "loop": true}]}]}]})";

TEST(ConfettiGroup, EffectsFireHalfASecondApartAtTheTenthCandidateWhenNoneKeepsItsDistance) {
    TestSupport::FrameworkHost host;
    host.LoadSceneString(SCENE, "confetti");
    // What the show will draw: one candidate for the first effect, ten for every later one.
    Engine::Random::InitState(42);
    std::vector<Vector3> expected;
    for (int effect = 0; effect < 4; ++effect) {
        Vector3 candidate;
        // The area is 2 by 2, so two points are at most about 2.83 apart and never reach the
        // distance of 10. Every effect after the first therefore uses up its ten tries and keeps
        // the last, 31 candidates in all.
        for (int attempt = 0; attempt < (effect == 0 ? 1 : 10); ++attempt) {
            // x and y are drawn in separate statements because C++ leaves the order of function
            // arguments open, and x has to come first.
            const float x = Engine::Random::Range(-1.0f, 1.0f);
            const float y = Engine::Random::Range(0.0f, 2.0f);
            candidate = Vector3(x, y, 5);
        }
        expected.push_back(candidate);
    }
    // Rewinds the generator so that the show draws the numbers just recorded. Nothing else may
    // draw between this line and the last effect.
    Engine::Random::InitState(42);
    auto* group = host.Find("Confetti")->GetComponent<Tovik::ConfettiGroup>();
    auto playing = [&] {
        std::vector<bool> out;
        for (const char* name : {"Confetti/Fx0", "Confetti/Fx1", "Confetti/Fx2", "Confetti/Fx3"}) {
            out.push_back(host.Find(name)->GetComponent<Engine::ParticleSystem>()->IsPlaying());
        }
        return out;
    };
    group->ShowConfetti();
    EXPECT_EQ(playing(), (std::vector<bool>{true, false, false, false})) << "the plain child adds no wait";
    host.Step(1, 0.25);
    EXPECT_EQ(playing(), (std::vector<bool>{true, false, false, false}));
    // Fx1 starts at 0.5 s, Fx2 at 1.0 and Fx3 at 1.5. A wait for the plain child would push Fx1 to
    // 1.0.
    host.Step(1, 0.25);
    EXPECT_EQ(playing(), (std::vector<bool>{true, true, false, false}));
    host.Step(2, 0.25);
    EXPECT_EQ(playing(), (std::vector<bool>{true, true, true, false}));
    host.Step(2, 0.25);
    EXPECT_EQ(playing(), (std::vector<bool>{true, true, true, true}));
    const char* names[] = {"Confetti/Fx0", "Confetti/Fx1", "Confetti/Fx2", "Confetti/Fx3"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(host.Find(names[i])->transform().localPosition(), expected[i]) << names[i];
    }

    group->StopConfetti();
    EXPECT_EQ(playing(), (std::vector<bool>{false, false, false, false}));
    for (const char* name : names) {
        // Stopping also removes the particles already in the air.
        EXPECT_EQ(host.Find(name)->GetComponent<Engine::ParticleSystem>()->ParticleCount(), 0u) << name;
    }
}

} // namespace
