#pragma once
// A small particle emitter: bursts and a steady rate of coloured squares flying out of the
// object, falling under gravity and fading over their life. Seeded, so a run repeats. Main
// thread only; particles live in the object's local space.
#include "engine/core/Vector.h"
#include "engine/render/WorldDrawable.h"

#include <boost/describe.hpp>
#include <cstdint>
#include <random>
#include <vector>

namespace Engine {

class ParticleSystem : public WorldDrawable {
public:
    struct Particle {
        Vector2 position;
        Vector2 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0.1f;
        float rotation = 0;
        float spin = 0;
        Color color;
    };

    // Scene fields. Ranges are (min, max).
    float duration = 1.0f; // seconds of emission per play
    bool loop = false;     // emit again after each duration until stopped
    bool playOnAwake = false;
    int maxParticles = 200;        // alive at once; emission past it is dropped
    int burstCount = 0;            // emitted at once when a play starts
    float emissionRate = 0;        // per second while emitting
    Vector2 lifetime{1.0f, 1.5f};  // seconds
    Vector2 speed{2.0f, 4.0f};     // world units per second
    Vector2 angle{60.0f, 120.0f};  // direction in degrees, 90 straight up
    Vector2 size{0.1f, 0.2f};      // side of the square in world units
    Vector2 spin{-360.0f, 360.0f}; // degrees per second
    float gravity = 4.0f;          // world units per second squared, downwards
    bool fadeOut = true;           // alpha falls to 0 over a particle's life
    std::vector<Color> colors;     // one drawn per particle; white when empty
    uint32_t seed = 0;             // 0: drawn from the engine's generator at Awake

    // Starts the draws over from `value` (the `seed` field counts only before Awake).
    void SetSeed(uint32_t value);
    void Play();
    // Stops emitting; live particles fly out their life unless `clear`.
    void Stop(bool clear = false);
    // From Play until Stop, or until a play without loop has emitted and its last particle died.
    bool IsPlaying() const { return m_Playing; }
    bool IsEmitting() const { return m_Emitting; }
    // Emits `count` particles at once (fewer when the cap is reached).
    void Emit(int count);
    // Advances the particles by `dt` seconds; Update does this with the frame's scaled delta.
    void Simulate(float dt);

    const std::vector<Particle>& Particles() const { return m_Particles; }
    size_t ParticleCount() const { return m_Particles.size(); }
    // The colour of a particle now, with its fade applied.
    Color ColorOf(const Particle& particle) const;

    void Awake() override;
    void Update() override;
    // White squares tinted by each particle's colour, through the object's world transform.
    void Draw(DrawList& list, const Camera& camera) override;

    BOOST_DESCRIBE_CLASS(ParticleSystem, (WorldDrawable),
                         (duration, loop, playOnAwake, maxParticles, burstCount, emissionRate, lifetime,
                          speed, angle, size, spin, gravity, fadeOut, colors, seed),
                         (), ())

private:
    float Draw(Vector2 range);
    void Seed();

    std::vector<Particle> m_Particles;
    std::mt19937 m_Random;
    bool m_Seeded = false;
    bool m_Playing = false;
    bool m_Emitting = false;
    float m_PlayTime = 0;
    float m_EmitDebt = 0;
};

} // namespace Engine
