#pragma once
// The lifecycle interfaces the event controller forwards to, and the two registration ones.
#include "framework/EventParam.h"

#include <functional>
#include <string_view>

class ServicesConfig;

namespace Tovik {

class IEventBehaviour {
public:
    virtual ~IEventBehaviour() = default;
    virtual bool IsActive() = 0;
};

class IEventListener : public virtual IEventBehaviour {
public:
    virtual void OnEventRaise(std::string_view gameEvent, const EventParam& param) = 0;
};

class IEventAwake : public virtual IEventBehaviour {
public:
    virtual void BehaviourAwake() = 0;
};

class IEventStart : public virtual IEventBehaviour {
public:
    virtual void BehaviourStart() = 0;
};

class IEventUpdate : public virtual IEventBehaviour {
public:
    virtual void BehaviourUpdate(float deltaTime) = 0;
};

class IEventFixedUpdate : public virtual IEventBehaviour {
public:
    virtual void BehaviourFixedUpdate(float deltaTime) = 0;
};

class IEventLateUpdate : public virtual IEventBehaviour {
public:
    virtual void BehaviourLateUpdate(float deltaTime) = 0;
};

class IEventPauseApp : public virtual IEventBehaviour {
public:
    virtual void BehaviourPauseApp(bool isPause) = 0;
};

class IEventQuitApp : public virtual IEventBehaviour {
public:
    virtual void BehaviourQuitApp() = 0;
};

class IController {
public:
    virtual ~IController() = default;
    virtual void LocateController() = 0;
};

class IGroup {
public:
    virtual ~IGroup() = default;
    virtual void LocateGroup() = 0;
};

// What the event controller needs of a consent flow that holds the start-up.
class IConsentHold {
public:
    virtual ~IConsentHold() = default;
    // Calls onGetDone exactly once, on the main thread, once consent is known to be given.
    virtual void StartGetConsent(const ServicesConfig* config, std::function<void()> onGetDone) = 0;
};

} // namespace Tovik
