#pragma once
// Starts the module holder's notifier and asks for the permission once the player is past the
// first levels. Main thread only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

namespace _TovikModules {
class NotificationBehaviour;
}

namespace Tovik {

class NotificationController : public _BaseBehaviour,
                               public IController,
                               public IEventListener,
                               public IEventStart {
public:
    // The module holder's notification component; null when it has none.
    static _TovikModules::NotificationBehaviour* NotificationBehaviour();

    void LocateController() override;
    bool IsActive() override;
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    void BehaviourStart() override;
    void RequestNotification();
};

} // namespace Tovik
