/*
 * Picks the one live event controller, gathers the framework's receivers from the object tree and
 * passes engine callbacks and named events on to them. Awake settles which instance rules, lets
 * controllers and then groups register, and runs Collect at once or after the consent answer.
 * Collect fills the receiver lists a single time; from then on the per-frame methods only walk
 * those lists. The instance, the static objects container and the check flag are static, so they
 * carry over from one scene to the next.
 */
#include "framework/EventController.h"

#include "engine/core/Application.h"
#include "engine/render/Camera.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"

#include <stdexcept>

namespace Tovik {
namespace {

// A registration, like the component registry's: kept for the process.
EventController::ServicesConfigSource& ConfigSource() {
    static EventController::ServicesConfigSource source = nullptr;
    return source;
}

} // namespace

void EventController::SetServicesConfigSource(ServicesConfigSource source) {
    ConfigSource() = source;
}

// The flag goes with the references: left true, it would make the next Awake skip the search, and
// with no instance set that controller would stay passive.
void EventController::ResetStatics() {
    s_Instance.Reset();
    s_StaticObjects.Reset();
    s_IsCheckInstance = false;
}

// The first controller to wake does the search for all that wake before the next Start. If A
// survived from an earlier scene and the new scene brings B, the count is 1, A's object is
// destroyed and B takes over. Two newcomers throw.
void EventController::Awake() {
    Engine::World& world = Engine::World::Get();
    if (!s_IsCheckInstance) {
        s_IsCheckInstance = true;
        EventController* current = s_Instance.Get();
        EventController* candidate = nullptr;
        int count = 0;
        for (EventController* ec : world.FindObjectsOfType<EventController>()) {
            if (ec != current) {
                ++count;
                if (!candidate) {
                    candidate = ec;
                }
            }
        }
        if (count > 1) {
            throw std::runtime_error("More than 1 EventController on Scene");
        }
        if (candidate) {
            if (current) {
                world.Destroy(&current->gameObject());
            }
            s_Instance = Engine::Ref<EventController>(candidate);
        }
    }
    if (s_Instance.Get() != this) {
        return; // passive: never collects, never forwards
    }

    Engine::Debug::Log("EventController Awake");
    if (m_IsDontDestroy) {
        world.DontDestroyOnLoad(gameObject());
    }

    // The rule here is the reverse of the one for controllers: the container found first stays,
    // and those that come with later scenes are destroyed.
    if (!s_StaticObjects) {
        StaticObjectsContainer* found = world.FindObjectOfType<StaticObjectsContainer>();
        s_StaticObjects = Engine::Ref<StaticObjectsContainer>(found);
        if (found) {
            world.DontDestroyOnLoad(found->gameObject());
        }
    } else {
        for (StaticObjectsContainer* container : world.FindObjectsOfType<StaticObjectsContainer>()) {
            if (container != s_StaticObjects.Get()) {
                world.Destroy(&container->gameObject());
            }
        }
    }

    // Controllers register before any group does, and both before receivers are collected, so
    // BehaviourAwake can already rely on the registrations.
    LocateControllers();
    for (IGroup* group : world.FindObjectsOfType<IGroup>()) {
        group->LocateGroup();
    }

    if (IConsentHold* consent = world.FindObjectOfType<IConsentHold>()) {
        // Switched off before the request, so that an answer given during the call itself is not
        // undone afterwards.
        gameObject().SetActive(false);
        // The first pair of brackets fetches the registered function, the second calls it; without
        // one the consent step gets a null configuration.
        const ServicesConfig* config = ConfigSource() ? ConfigSource()() : nullptr;
        // The answer may come after this controller is destroyed, so the callback holds a
        // reference it can test instead of a bare pointer.
        Engine::Ref<EventController> self(this);
        consent->StartGetConsent(config, [self] {
            if (EventController* ec = self.Get()) {
                // Active again before Collect, because collecting asks each receiver whether it is
                // active.
                ec->gameObject().SetActive(true);
                ec->Collect();
            }
        });
        return;
    }
    Collect();
}

// Static objects come before this object's own children, which also fixes the order of delivery.
// The roots themselves are not visited. A root with children A and B, where A holds A1, gives A,
// A1, B.
template <typename F> void EventController::Walk(F&& visit) {
    // Children and grandchildren only, each child followed by its own children.
    auto walkFrom = [&](Engine::GameObject* root) {
        if (!root) {
            return;
        }
        for (size_t i = 0; i < root->ChildCount(); ++i) {
            Engine::GameObject* child = root->GetChild(i);
            visit(*child);
            for (size_t j = 0; j < child->ChildCount(); ++j) {
                visit(*child->GetChild(j));
            }
        }
    };
    if (StaticObjectsContainer* container = s_StaticObjects.Get()) {
        walkFrom(container->staticControllersParent.Get());
    }
    walkFrom(&gameObject());
}

void EventController::LocateControllers() {
    // Registered by hand because the walk skips the root this component sits on.
    Controllers::Add<EventController>(this);
    Walk([](Engine::GameObject& go) {
        if (IController* controller = go.GetComponent<IController>(); controller && go.activeSelf()) {
            controller->LocateController();
        }
    });
}

// Each interface gets its own pass, so one component can end up in several lists. If the first
// match on an object is inactive, the object adds nothing, even when a second match is active.
template <typename I> void EventController::CollectInto(ReceiverList<I>& out) {
    out.Clear();
    Walk([&out](Engine::GameObject& go) {
        for (const auto& component : go.Components()) {
            if (component->IsDestroyed()) {
                continue;
            }
            if (I* receiver = dynamic_cast<I*>(component.get())) {
                // Only the first component of the kind on an object, and only if active now.
                if (receiver->IsActive()) {
                    out.Add(receiver, component.get());
                }
                return;
            }
        }
    });
}

// The lists are a snapshot: a receiver that is created or activated later is not added. All lists
// are filled before the first BehaviourAwake, so an event raised from there already reaches every
// collected listener.
void EventController::Collect() {
    if (m_IsCollected) {
        return;
    }
    CollectInto(m_Listeners);
    CollectInto(m_AwakeEvents);
    CollectInto(m_StartEvents);
    CollectInto(m_UpdateEvents);
    CollectInto(m_FixedUpdateEvents);
    CollectInto(m_PauseAppEvents);
    CollectInto(m_QuitAppEvents);
    CollectInto(m_LateUpdateEvents);
    m_IsCollected = true;

    Engine::Debug::SetFilterLogType(Engine::Application::IsEditor() ? Engine::LogType::Log
                                                                    : Engine::LogType::Warning);
    CameraHelper::SetMainCam(Engine::Camera::Main());
    Engine::Application::SetTargetFrameRate(60);

    m_AwakeEvents.ForEachActive([&](IEventAwake* r) { r->BehaviourAwake(); });
}

void EventController::Start() {
    Engine::Debug::Log("EventController Start");
    // Cleared before the early return, so even a passive controller reopens the search for the
    // next scene's Awake.
    s_IsCheckInstance = false;
    if (!m_IsCollected) {
        return;
    }
    m_StartEvents.ForEachActive([&](IEventStart* r) { r->BehaviourStart(); });
}

void EventController::Update() {
    if (!IsForwarding()) {
        return;
    }
    // Read once, so all receivers of this frame get the same value.
    const float delta = Engine::Time::DeltaTime();
    m_UpdateEvents.ForEachActive([&](IEventUpdate* r) { r->BehaviourUpdate(delta); });
}

void EventController::FixedUpdate() {
    if (!IsForwarding()) {
        return;
    }
    const float step = Engine::Time::FixedDeltaTime();
    m_FixedUpdateEvents.ForEachActive([&](IEventFixedUpdate* r) { r->BehaviourFixedUpdate(step); });
}

void EventController::LateUpdate() {
    if (!IsForwarding()) {
        return;
    }
    const float delta = Engine::Time::DeltaTime();
    m_LateUpdateEvents.ForEachActive([&](IEventLateUpdate* r) { r->BehaviourLateUpdate(delta); });
}

void EventController::OnApplicationPause(bool pause) {
    if (!IsForwarding()) {
        return;
    }
    m_PauseAppEvents.ForEachActive([&](IEventPauseApp* r) { r->BehaviourPauseApp(pause); });
}

void EventController::OnApplicationQuit() {
    if (!IsForwarding()) {
        return;
    }
    m_QuitAppEvents.ForEachActive([&](IEventQuitApp* r) { r->BehaviourQuitApp(); });
}

// Listeners run inside this call. Nothing is queued, so an event raised before Collect has filled
// the list reaches nobody.
void EventController::RaiseEvent(std::string_view gameEvent, const EventParam& param) {
    if (EventController* instance = s_Instance.Get()) {
        instance->RaiseEventLocal(gameEvent, param);
    }
}

void EventController::RaiseEventLocal(std::string_view gameEvent, const EventParam& param) {
    m_Listeners.ForEachActive([&](IEventListener* listener) { listener->OnEventRaise(gameEvent, param); });
}

void EventController::RaiseEventDelay(float timeDelay, std::string_view gameEvent, const EventParam& param) {
    if (EventController* instance = s_Instance.Get()) {
        instance->StartCoroutine(DelayRoutine(timeDelay, std::string(gameEvent), param));
    }
}

// Takes the name as an owned string because the coroutine outlives the caller's view. The
// payload's references do not keep their targets alive, so an argument may read null by delivery.
Engine::Routine EventController::DelayRoutine(float timeDelay, std::string gameEvent, EventParam param) {
    if (!s_Instance) {
        co_return;
    }
    co_await Engine::WaitSeconds{timeDelay};
    // Looked up again, as the instance may have been replaced or destroyed during the wait.
    if (EventController* instance = s_Instance.Get()) {
        instance->RaiseEventLocal(gameEvent, param);
    }
}

} // namespace Tovik
