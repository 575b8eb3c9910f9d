/*
 * Forwards a component's enabling and coroutines to the World, which does the work on them.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace Engine {

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) {
        return;
    }
    // Set before the call, so the World already sees the new state when told of the change.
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
