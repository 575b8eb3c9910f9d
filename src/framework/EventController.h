#pragma once
// The spine: the one component that receives the engine's lifecycle on behalf of the framework's
// controllers. It lets controllers and groups register, collects the lifecycle receivers once,
// forwards every callback to them in collection order, and delivers events synchronously.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "framework/EventParam.h"
#include "framework/IEventBehaviour.h"
#include "framework/ReceiverList.h"
#include "framework/StaticObjectsContainer.h"

#include <boost/describe.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik {

class EventController : public Engine::Component {
public:
    // Delivers now to the live instance's listeners; dropped without a live instance.
    static void RaiseEvent(std::string_view gameEvent, const EventParam& param = {});
    // Delivers after timeDelay seconds of scaled game time, through the instance live then.
    static void RaiseEventDelay(float timeDelay, std::string_view gameEvent, const EventParam& param = {});

    static EventController* Instance() { return s_Instance.Get(); }
    static StaticObjectsContainer* StaticObjects() { return s_StaticObjects.Get(); }
    static bool IsCheckInstance() { return s_IsCheckInstance; }
    // Forgets the statics (the test host does, between worlds).
    static void ResetStatics();

    // The configuration handed to the consent hold: the services hub's, which lives above this
    // folder, so the services supply the lookup when they register; null without a hub.
    using ServicesConfigSource = const ServicesConfig* (*)();
    static void SetServicesConfigSource(ServicesConfigSource source);

    bool IsCollected() const { return m_IsCollected; }
    size_t ListenerCount() const { return m_Listeners.Size(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;

private:
    // A replaced instance lives until the end of the frame but forwards nothing meanwhile.
    bool IsForwarding() const { return m_IsCollected && s_Instance.Get() == this; }
    void RaiseEventLocal(std::string_view gameEvent, const EventParam& param);
    static Engine::Routine DelayRoutine(float timeDelay, std::string gameEvent, EventParam param);
    void LocateControllers();
    void Collect();
    template <typename F> void Walk(F&& visit);
    template <typename I> void CollectInto(ReceiverList<I>& out);

    static inline Engine::Ref<EventController> s_Instance;
    static inline Engine::Ref<StaticObjectsContainer> s_StaticObjects;
    static inline bool s_IsCheckInstance = false;

    bool m_IsDontDestroy = false;
    bool m_IsCollected = false;
    ReceiverList<IEventListener> m_Listeners;
    ReceiverList<IEventAwake> m_AwakeEvents;
    ReceiverList<IEventStart> m_StartEvents;
    ReceiverList<IEventUpdate> m_UpdateEvents;
    ReceiverList<IEventFixedUpdate> m_FixedUpdateEvents;
    ReceiverList<IEventPauseApp> m_PauseAppEvents;
    ReceiverList<IEventQuitApp> m_QuitAppEvents;
    ReceiverList<IEventLateUpdate> m_LateUpdateEvents;

    BOOST_DESCRIBE_CLASS(EventController, (), (), (), (m_IsDontDestroy))
};

} // namespace Tovik
