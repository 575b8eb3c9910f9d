/*
 * Keeps a component's enabled flag and passes its coroutine calls on to the World, naming itself
 * as their owner.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace Engine {

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) {
        return;
    }
    // The flag changes before the world is told, so the world sees the new state; setting the same
    // value again tells it nothing.
    m_Enabled = enabled;
    World::Get().OnEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    return !IsDestroyed() && m_Enabled && m_GameObject && m_GameObject->activeInHierarchy();
}

RoutineId Component::StartCoroutine(Routine routine) {
    return World::Get().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    World::Get().StopRoutine(id);
}

void Component::StopAllCoroutines() {
    World::Get().StopRoutines(*this);
}

} // namespace Engine
