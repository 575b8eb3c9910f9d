/*
 * Shows the smallest working registration: the controller goes into Controllers, the group into
 * Pool, and the event handler picks its event by comparing names.
 */
#include "framework/Templates.h"

#include "engine/core/Debug.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "framework/Pool.h"

namespace Tovik {

void _EmptyController::LocateController() {
    Controllers::Add<_EmptyController>(this);
}

void _EmptyController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) {
        Engine::Debug::Log("event none");
    }
}

void _EmptyGroup::LocateGroup() {
    Pool::Set<_EmptyGroup>(this);
}

} // namespace Tovik
