/*
 * Plays the particle effects of the group's children one by one, each moved to a random spot
 * first. A show is a routine that remembers the spots it has used and passes them to
 * ChoosePosition for the next one. StopConfetti ends the routines and the effects together.
 */
#include "ui/ConfettiGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/core/Random.h"
#include "framework/Pool.h"

namespace Tovik {

void ConfettiGroup::LocateGroup() {
    Pool::Set<ConfettiGroup>(this);
}

void ConfettiGroup::ShowConfetti() {
    StartCoroutine(ShowConfettiRoutine());
}

Engine::Vector3 ConfettiGroup::ChoosePosition(const std::vector<Engine::Vector3>& used) const {
    Engine::Vector3 candidate;
    // Ten tries at most, so a crowded area cannot hang the show; if all fail, the last candidate
    // is used although it overlaps.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const float x = Engine::Random::Range(areaX.x, areaX.y);
        const float y = Engine::Random::Range(areaY.x, areaY.y);
        candidate = Engine::Vector3(x, y, 5);
        bool apart = true;
        for (const auto& p : used) {
            // With a radius of 1 and a used spot at (0, 0), (0.5, 0) is rejected and (0, 1)
            // passes. Depth is 5 throughout, so it adds nothing.
            if ((candidate - p).Magnitude() < radiusNoOverlap) {
                apart = false;
                break;
            }
        }
        if (apart) {
            break;
        }
    }
    return candidate;
}

Engine::Routine ConfettiGroup::ShowConfettiRoutine() {
    // Local to one show: two shows running side by side do not avoid each other's spots.
    std::vector<Engine::Vector3> used;
    // By index: a child added or removed while the show waits does not upset the walk.
    for (size_t i = 0; i < gameObject().ChildCount(); ++i) {
        Engine::GameObject* child = gameObject().GetChild(i);
        auto* effect = child ? child->GetComponent<Engine::ParticleSystem>() : nullptr;
        if (!effect) {
            continue;
        }
        const Engine::Vector3 position = ChoosePosition(used);
        child->transform().SetLocalPosition(position);
        effect->Play();
        used.push_back(position);
        co_await Engine::WaitSeconds{0.5};
    }
}

void ConfettiGroup::StopConfetti() {
    // Without this a waiting show would wake later and play its next child.
    StopAllCoroutines();
    for (size_t i = 0; i < gameObject().ChildCount(); ++i) {
        if (auto* effect = gameObject().GetChild(i)->GetComponent<Engine::ParticleSystem>()) {
            // Ended means gone: the next level starts without the last show's pieces over it.
            effect->Stop(true);
        }
    }
}

} // namespace Tovik
