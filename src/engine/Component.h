#pragma once
// A behaviour on a scene object. The engine calls the lifecycle hooks below in the frame order:
// Awake once when its object is first active, OnEnable/OnDisable as it switches, Start before its
// first Update, then Update, FixedUpdate, LateUpdate and OnGUI while active and enabled.
#include "engine/Object.h"
#include "engine/Routine.h"

#include <vector>

namespace Engine {

class GameObject;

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
};

} // namespace Engine
