#include "engine/input/Physics2D.h"

#include "engine/render/Camera.h"
#include "engine/input/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guarded.h"
#include "engine/input/Input.h"
#include "engine/render/SpriteSystem.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace Engine {

Physics2D& Physics2D::Current() {
    return World::Get().Physics();
}

void Physics2D::Register(Collider2D& collider) {
    if (std::find(m_Colliders.begin(), m_Colliders.end(), &collider) == m_Colliders.end()) {
        m_Colliders.push_back(&collider);
    }
}

void Physics2D::Unregister(Collider2D& collider) {
    std::erase(m_Colliders, &collider);
}

Collider2D* Physics2D::Pick(Vector2 world) const {
    Collider2D* best = nullptr;
    float bestZ = 0;
    // Later in the list is enabled later: on a tie of z it wins.
    for (Collider2D* c : m_Colliders) {
        if (!c->OverlapPoint(world)) {
            continue;
        }
        const float z = c->gameObject().transform().Position().z;
        if (!best || z <= bestZ) {
            best = c;
            bestZ = z;
        }
    }
    return best;
}

Collider2D* Physics2D::OverlapPoint(Vector2 world) {
    return Current().Pick(world);
}

namespace {

template <typename F> void Tell(Collider2D& collider, F&& call) {
    // Copies: a handler may add or remove components.
    auto components = collider.gameObject().Components();
    for (const auto& c : components) {
        if (c->IsDestroyed() || !c->IsEnabled()) {
            continue;
        }
        if (auto* handler = dynamic_cast<IColliderPointer*>(c.get())) {
            Guarded([&] { call(*handler); });
        }
    }
}

} // namespace

void Physics2D::DispatchPointer() {
    if (m_Colliders.empty() && !m_Pressed) {
        return;
    }
    // A press on the immediate GUI (the debug menu over the game) is not the game's.
    if (Input::GetMouseButtonDown(0) && !Input::PointerClaimed()) {
        m_Pressed.Reset();
        if (Camera* camera = SpriteSystem::Current().MainCamera()) {
            const Vector2 screen = Input::MousePosition();
            const Vector3 world = camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
            if (Collider2D* hit = Pick(Vector2(world.x, world.y))) {
                m_Pressed = Ref<Collider2D>(hit);
                m_PressFrame = Time::FrameCount();
                Tell(*hit, [](IColliderPointer& h) { h.OnMouseDown(); });
            }
        }
    }
    if (Collider2D* pressed = m_Pressed.Get();
        pressed && Input::GetMouseButton(0) && Time::FrameCount() > m_PressFrame) {
        Tell(*pressed, [](IColliderPointer& h) { h.OnMouseDrag(); });
    }
    if (Input::GetMouseButtonUp(0)) {
        // Released wherever it is: the collider pressed hears of it, if it is still there.
        Collider2D* released = m_Pressed.Get();
        m_Pressed.Reset();
        if (released) {
            Tell(*released, [](IColliderPointer& h) { h.OnMouseUp(); });
        }
    }
}

} // namespace Engine
