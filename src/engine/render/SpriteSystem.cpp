/*
 * Keeps the drawables that are switched on and draws them in two passes over one sorted list. Draw
 * fixes the frame's order and camera and draws those under the canvases; DrawOverCanvases then
 * walks the same list bit by bit, so it must come after Draw in a frame.
 */
#include "engine/render/SpriteSystem.h"

#include "engine/core/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/render/WorldDrawable.h"

#include <algorithm>

namespace Engine {

SpriteSystem& SpriteSystem::Current() {
    return World::Get().Sprites();
}

void WorldDrawable::OnEnable() {
    SpriteSystem::Current().Register(*this);
}

void WorldDrawable::OnDisable() {
    SpriteSystem::Current().Unregister(*this);
}

void SpriteSystem::Register(WorldDrawable& drawable) {
    if (std::find(m_Items.begin(), m_Items.end(), &drawable) == m_Items.end()) {
        m_Items.push_back(&drawable);
    }
}

// m_Order holds the same pointers until the next Draw, so a drawable switched off between the two
// passes has to leave it as well.
void SpriteSystem::Unregister(WorldDrawable& drawable) {
    std::erase(m_Items, &drawable);
    std::erase(m_Order, &drawable);
}

Camera* SpriteSystem::MainCamera() {
    Camera* camera = m_Camera.Get();
    if (!camera || !camera->IsActiveAndEnabled() || !camera->gameObject().CompareTag("MainCamera")) {
        camera = Camera::Main();
        m_Camera = Ref<Camera>(camera);
    }
    return camera;
}

// Screen y counts up from the bottom: on a screen 1920 high, 1900 becomes 20.
Vector2 SpriteSystem::ToDrawPoint(const Camera& camera, Vector3 world) {
    const Vector3 screen = camera.WorldToScreenPoint(world);
    return Vector2(screen.x, static_cast<float>(Application::Screen().height) - screen.y);
}

void SpriteSystem::Draw(DrawList& list) {
    // Reset before the early returns, so that DrawOverCanvases draws nothing in a frame without a
    // camera.
    m_Order.clear();
    m_OverNext = 0;
    m_FrameCamera = nullptr;
    if (m_Items.empty()) {
        return;
    }
    Camera* camera = MainCamera();
    if (!camera) {
        return;
    }
    m_FrameCamera = camera;
    m_Order.assign(m_Items.begin(), m_Items.end());
    // Insertion sort: stable, and no allocation in a steady frame.
    for (size_t i = 1; i < m_Order.size(); ++i) {
        WorldDrawable* d = m_Order[i];
        size_t j = i;
        while (j > 0 && m_Order[j - 1]->sortingOrder > d->sortingOrder) {
            m_Order[j] = m_Order[j - 1];
            --j;
        }
        m_Order[j] = d;
    }
    for (WorldDrawable* d : m_Order) {
        if (!d->overCanvases) {
            d->Draw(list, *camera);
        }
    }
}

void SpriteSystem::DrawOverCanvases(DrawList& list, const int* order) {
    if (!m_FrameCamera) {
        return;
    }
    for (; m_OverNext < m_Order.size(); ++m_OverNext) {
        WorldDrawable* d = m_Order[m_OverNext];
        if (!d->overCanvases) {
            continue;
        }
        // Returns without moving on, so the next call resumes here: an order of 5 draws 3 and 4
        // and leaves 5 waiting.
        if (order && d->sortingOrder >= *order) {
            return;
        }
        d->Draw(list, *m_FrameCamera);
    }
}

} // namespace Engine
