/*
 * Simulates and draws coloured squares. Play restarts the clock and emits the burst; Update drives
 * Simulate, which ages and moves the live particles and then emits the step's share; Draw turns
 * them into quads. Randomness comes from one generator, so the number and order of draws decide
 * how a seeded run looks. Playing and emitting are separate states because particles outlive the
 * emission.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Graphics.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteSystem.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

// Seeds once, on whichever comes first of Awake, Play and Emit, so a burst asked for before Awake
// is seeded too. SetSeed lowers the flag to force a new start.
void ParticleSystem::Seed() {
    if (!m_Seeded) {
        m_Random.seed(seed != 0 ? seed : Random::NextUInt());
        m_Seeded = true;
    }
}

void ParticleSystem::SetSeed(uint32_t value) {
    seed = value;
    m_Seeded = false;
    Seed();
}

void ParticleSystem::Awake() {
    Seed();
    m_Particles.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::Update() {
    // Also runs after Stop while particles remain, so they can finish their life.
    if (m_Playing || !m_Particles.empty()) {
        Simulate(Time::DeltaTime());
    }
}

float ParticleSystem::Draw(Vector2 range) {
    const float lo = std::min(range.x, range.y);
    const float hi = std::max(range.x, range.y);
    // 24 bits onto [lo, hi]: the same draws on every standard library.
    const float t = static_cast<float>(m_Random() >> 8) / static_cast<float>((1u << 24) - 1);
    return lo + (hi - lo) * t;
}

void ParticleSystem::Play() {
    Seed();
    m_Playing = true;
    m_Emitting = true;
    m_PlayTime = 0;
    m_EmitDebt = 0;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    m_Playing = false;
    m_Emitting = false;
    if (clear) {
        m_Particles.clear();
    }
}

void ParticleSystem::Emit(int count) {
    Seed();
    const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
    // Catches a cap raised since Awake; with the room reserved, the loop below does not
    // reallocate.
    if (m_Particles.capacity() < cap) {
        m_Particles.reserve(cap);
    }
    for (int i = 0; i < count && m_Particles.size() < cap; ++i) {
        Particle p;
        // The order of these draws is part of what a seed means: swapping two of them, or adding
        // one, changes every seeded effect.
        const float radians = Draw(angle) * std::numbers::pi_v<float> / 180.0f;
        const float s = Draw(speed);
        p.velocity = Vector2(std::cos(radians) * s, std::sin(radians) * s);
        // Kept above zero because ColorOf divides by it.
        p.lifetime = std::max(0.001f, Draw(lifetime));
        p.size = Draw(size);
        p.spin = Draw(spin);
        if (!colors.empty()) {
            p.color = colors[m_Random() % colors.size()];
        }
        m_Particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    // Written this way round so that a NaN step is turned away along with zero and negative ones.
    if (!(dt > 0)) {
        return;
    }
    for (size_t i = 0; i < m_Particles.size();) {
        Particle& p = m_Particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Order among particles does not matter: the last one takes this place.
            p = m_Particles.back();
            m_Particles.pop_back();
            // The index stays put, because the particle moved here has not been aged in this step
            // yet.
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.spin * dt;
        ++i;
    }
    if (m_Emitting) {
        float emitTime = dt;
        m_PlayTime += dt;
        if (m_PlayTime >= duration) {
            // Only the part of the step inside the duration emits: with duration 1, going from
            // 0.95 to 1.05 leaves 0.05 of a 0.1 step.
            emitTime -= m_PlayTime - duration;
            if (loop) {
                // A new cycle: its burst and the rest of the frame's emission.
                m_PlayTime = std::fmod(m_PlayTime, std::max(duration, 0.001f));
                Emit(burstCount);
                emitTime = dt;
            } else {
                m_Emitting = false;
            }
        }
        m_EmitDebt += emissionRate * std::max(0.0f, emitTime);
        // Fractions carry over, so slow rates still emit: 30 per second at 60 steps per second
        // adds 0.5 a step, one particle every second step.
        const int whole = static_cast<int>(m_EmitDebt);
        m_EmitDebt -= static_cast<float>(whole);
        Emit(whole);
    }
    if (m_Playing && !m_Emitting && m_Particles.empty()) {
        m_Playing = false;
    }
}

Color ParticleSystem::ColorOf(const Particle& particle) const {
    Color c = particle.color;
    if (fadeOut) {
        c.a *= std::clamp(1.0f - particle.age / particle.lifetime, 0.0f, 1.0f);
    }
    return c;
}

void ParticleSystem::Draw(DrawList& list, const Camera& camera) {
    if (m_Particles.empty()) {
        return;
    }
    const TextureHandle white = Graphics::Current().White();
    if (!white) {
        return;
    }
    const Matrix4x4 world = gameObject().transform().LocalToWorldMatrix();
    const Vector3 scale = gameObject().transform().LossyScale();
    // Only the x scale sets the side, so squares stay square under an uneven scale.
    const float pixels = camera.PixelsPerUnit() * std::abs(scale.x);
    for (const Particle& p : m_Particles) {
        const Color c = ColorOf(p);
        if (c.a <= 0) {
            continue;
        }
        const Vector2 at =
            SpriteSystem::ToDrawPoint(camera, world.MultiplyPoint(Vector3(p.position.x, p.position.y, 0)));
        const float side = p.size * pixels;
        Quad quad;
        quad.texture = white;
        quad.dest = {at.x - side / 2, at.y - side / 2, side, side};
        quad.tint = c;
        quad.rotationDegrees = -p.rotation;
        list.AddQuad(quad);
    }
}

} // namespace Engine
