#pragma once
// A behaviour on a scene object. The engine calls the lifecycle hooks below in the frame order:
// Awake once when its object is first active, OnEnable/OnDisable as it switches, Start before its
// first Update, then Update, FixedUpdate, LateUpdate and OnGUI while active and enabled.
#include "engine/core/Object.h"
#include "engine/time/Routine.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace Engine {

class GameObject;
class Component;

// The hooks the frame calls on every live component; each pass walks only the components whose
// class overrides its hook.
struct FrameHooks {
    bool fixedUpdate = true;
    bool update = true;
    bool lateUpdate = true;
    bool onGui = true;
};

// Which frame hooks class T overrides (defined below the class).
template <typename T> constexpr FrameHooks FrameHooksOf();

class Component : public Object {
public:
    GameObject& gameObject() const { return *m_GameObject; }
    GameObject* GetGameObject() const { return m_GameObject; }

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;

    // Runs the routine at once up to its first wait; it then belongs to this component.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // A kind a system works out once for this component and keeps (the canvas's kinds of UI
    // element): a component's class never changes, and asking it every frame with dynamic_cast
    // costs more than the work it picks. 0 until a system sets it.
    uint8_t CachedKind() const { return m_CachedKind; }
    void SetCachedKind(uint8_t kind) { m_CachedKind = kind; }

    // A T to attach to an object, marked with the frame hooks its class overrides. A component
    // made any other way is called for every hook.
    template <typename T, typename... Args> static std::shared_ptr<T> Make(Args&&... args) {
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        component->m_FrameHooks = FrameHooksOf<T>();
        return component;
    }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    virtual void OnApplicationPause(bool /*pause*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class World;
    friend class GameObject;
    GameObject* m_GameObject = nullptr; // the owner; outlives the component's place in it
    bool m_Enabled = true;
    bool m_AwakeCalled = false;
    bool m_EnableCalled = false;
    bool m_StartCalled = false;
    uint8_t m_CachedKind = 0;
    FrameHooks m_FrameHooks;
    uint32_t m_Slot = 0; // in the world's switches; 0 while unattached or once destroyed
};

namespace ComponentDetail {
// A hook that cannot be named from here (private, overloaded) counts as overridden: the frame
// then calls it as it would any other.
#define TOVIK_HOOK_OVERRIDDEN(Hook)                                                                          \
    template <typename T> constexpr bool Overrides##Hook() {                                                 \
        if constexpr (requires { &T::Hook; }) {                                                              \
            return !std::is_same_v<decltype(&T::Hook), decltype(&Component::Hook)>;                          \
        } else {                                                                                             \
            return true;                                                                                     \
        }                                                                                                    \
    }
TOVIK_HOOK_OVERRIDDEN(FixedUpdate)
TOVIK_HOOK_OVERRIDDEN(Update)
TOVIK_HOOK_OVERRIDDEN(LateUpdate)
TOVIK_HOOK_OVERRIDDEN(OnGUI)
#undef TOVIK_HOOK_OVERRIDDEN
} // namespace ComponentDetail

template <typename T> constexpr FrameHooks FrameHooksOf() {
    return {ComponentDetail::OverridesFixedUpdate<T>(), ComponentDetail::OverridesUpdate<T>(),
            ComponentDetail::OverridesLateUpdate<T>(), ComponentDetail::OverridesOnGUI<T>()};
}

} // namespace Engine
