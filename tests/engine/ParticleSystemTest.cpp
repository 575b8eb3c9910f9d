/*
 * Drives particle systems by hand with Emit, Play, Simulate and Stop, or through host frames, and
 * checks particle counts and play state after each stretch of time. Step lengths and lifetimes
 * together fix which particles are still alive at each check, so changing one of them changes the
 * expected counts.
 */
#include "engine/render/ParticleSystem.h"
#include "engine/scene/EngineComponents.h"
#include "engine/play/HeadlessHost.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

namespace {

using Engine::ParticleSystem;

// Puts the object into the current world, so each test creates its host first. Lifetimes of 2 to 3
// seconds outlast the 0.5 second flight of the seed test.
ParticleSystem& MakeEmitter(uint32_t seed) {
    auto& go = Engine::World::Get().CreateGameObject("Confetti");
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.SetSeed(seed);
    ps.lifetime = {2.0f, 3.0f};
    return ps;
}

TEST(ParticleSystem, ASeedRepeatsTheSameFlight) {
    Engine::HeadlessHost host;
    auto& a = MakeEmitter(7);
    auto& b = MakeEmitter(7);
    auto& c = MakeEmitter(8);
    // The systems take turns, and a must still match b, so neither may draw from the other's
    // random sequence.
    for (ParticleSystem* ps : {&a, &b, &c}) {
        ps->Emit(20);
        ps->Simulate(0.5f);
    }
    ASSERT_EQ(a.ParticleCount(), 20u);
    bool differs = false;
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(a.Particles()[i].position, b.Particles()[i].position);
        differs = differs || !(a.Particles()[i].position == c.Particles()[i].position);
    }
    EXPECT_TRUE(differs) << "another seed, another flight";
}

TEST(ParticleSystem, PlayEmitsItsBurstAndRateThenEndsWhenTheLastParticleDies) {
    Engine::HeadlessHost host;
    auto& ps = MakeEmitter(1);
    ps.burstCount = 5;
    ps.emissionRate = 10;
    ps.duration = 1.0f;
    ps.lifetime = {1.5f, 1.5f};
    EXPECT_FALSE(ps.IsPlaying());
    ps.Play();
    EXPECT_EQ(ps.ParticleCount(), 5u) << "the burst comes at once";
    for (int i = 0; i < 4; ++i) {
        ps.Simulate(0.25f);
    }
    EXPECT_EQ(ps.ParticleCount(), 15u) << "ten a second for one second";
    EXPECT_FALSE(ps.IsEmitting());
    EXPECT_TRUE(ps.IsPlaying()) << "played out, its particles still fly";
    // At 1.6 seconds the burst is past its 1.5 second life, while the ten particles emitted after
    // it are younger and remain.
    ps.Simulate(0.6f); // the burst has died
    EXPECT_EQ(ps.ParticleCount(), 10u);
    ps.Simulate(1.0f);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_FALSE(ps.IsPlaying());
}

TEST(ParticleSystem, StopCapAndLoop) {
    Engine::HeadlessHost host;
    auto& ps = MakeEmitter(3);
    ps.maxParticles = 8;
    ps.Emit(20);
    EXPECT_EQ(ps.ParticleCount(), 8u) << "emission past the cap is dropped";

    ps.burstCount = 4;
    ps.loop = true;
    ps.duration = 0.5f;
    ps.maxParticles = 100;
    // Passing true clears the live particles as well; otherwise the 8 above would add to the 12
    // counted below.
    ps.Stop(true);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    ps.Play();
    // Bursts come at 0, 0.5 and 1.0 seconds, which makes 3 x 4 = 12, and no particle has reached
    // the shortest lifetime of 2.
    ps.Simulate(0.5f);
    ps.Simulate(0.5f);
    EXPECT_EQ(ps.ParticleCount(), 12u) << "a looping play bursts again every cycle";
    EXPECT_TRUE(ps.IsPlaying());
    ps.Stop();
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.ParticleCount(), 12u) << "stopping keeps the live particles";
    ps.Simulate(0.5f);
    EXPECT_EQ(ps.ParticleCount(), 12u) << "and emits no more";
}

TEST(ParticleSystem, PlayOnAwakeRunsWithTheFrame) {
    Engine::HeadlessHost host;
    Engine::RegisterEngineComponents();
    host.LoadSceneString(R"({"objects": [{"name": "Fx", "components": [{"type": "ParticleSystem",
        "playOnAwake": true, "burstCount": 3, "duration": 0.5, "lifetime": [0.5, 0.5], "seed": 9,
        "colors": [[1, 0, 0, 1]]}]}]})");
    auto* ps = host.Find("Fx")->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 3u);
    EXPECT_EQ(ps->Particles()[0].color, (Engine::Color{1, 0, 0, 1}));
    // One frame of 0.25 is half of the 0.5 second life, so alpha goes from 1 to 0.5.
    host.Step(1, 0.25);
    EXPECT_NEAR(ps->ColorOf(ps->Particles()[0]).a, 0.5f, 1e-4) << "half its life, half faded";
    // Two more frames bring the time to 0.75, past both the duration and the last particle's life.
    host.Step(2, 0.25);
    EXPECT_FALSE(ps->IsPlaying());
}

} // namespace
