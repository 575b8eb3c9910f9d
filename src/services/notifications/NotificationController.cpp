/*
 * Connects game events to the module holder's notification component: the start call initialises
 * its notifier, and a won level may lead to a permission request. The component is looked up anew
 * for each use, and both paths cope with its absence.
 */
#include "services/notifications/NotificationController.h"

#include "data/PlayerSecret.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "framework/ModuleController.h"
#include "framework/Pool.h"
#include "services/notifications/NotificationBehaviour.h"

namespace Tovik {

_TovikModules::NotificationBehaviour* NotificationController::NotificationBehaviour() {
    return ModuleController::notificationBehaviour();
}

void NotificationController::LocateController() {
    Controllers::Add<NotificationController>(this);
}

bool NotificationController::IsActive() {
    return gameObject().activeSelf();
}

void NotificationController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::GamePlay::LEVEL_WIN) {
        // Each win asks again, as no earlier request is remembered here.
        RequestNotification();
    }
}

void NotificationController::BehaviourStart() {
    if (auto* notifications = NotificationBehaviour()) {
        notifications->Init();
    } else {
        Engine::Debug::LogWarning("NotificationController: the module holder has no NotificationBehaviour");
    }
}

void NotificationController::RequestNotification() {
    auto player = Pool::Get<PlayerSecret>();
    // A player at level 3 is not asked; at level 4 the request goes out. No player object also
    // means no request.
    if (!player || player->level <= 3) {
        return;
    }
    if (auto* notifications = NotificationBehaviour()) {
        notifications->Notification()->RequestAuthorization();
    }
}

} // namespace Tovik
