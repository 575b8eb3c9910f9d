/*
 * Keeps the registered canvases, sorts the root ones into m_Order, and runs drawing and hit tests
 * over that list. Draw walks it forwards and Raycast backwards, so what is drawn last is hit
 * first. Both see only what the last Layout left there, which is why the pointer steps call Layout
 * before they look for a button. A press lives in m_Pressed from PointerDown until PointerUp or
 * CancelPress.
 */
#include "engine/ui/UISystem.h"

#include "engine/core/Application.h"
#include "engine/render/Graphics.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/render/SpriteSystem.h"

#include <algorithm>
#include <cmath>

namespace Engine {

UISystem& UISystem::Current() {
    return World::Get().UI();
}

void UISystem::Register(Canvas& canvas) {
    // Registering twice has no effect; a duplicate would be laid out and drawn twice.
    if (std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) == m_Canvases.end()) {
        m_Canvases.push_back(&canvas);
    }
}

// The canvas leaves m_Order as well, since Draw or Raycast may run before the next Layout and
// would follow a dangling pointer.
void UISystem::Unregister(Canvas& canvas) {
    std::erase(m_Canvases, &canvas);
    std::erase(m_Order, &canvas);
}

void UISystem::Layout() {
    m_Order.clear();
    for (Canvas* canvas : m_Canvases) {
        if (!canvas->IsNested()) {
            m_Order.push_back(canvas);
        }
    }
    // Insertion sort: stable, and no allocation in a steady frame.
    for (size_t i = 1; i < m_Order.size(); ++i) {
        Canvas* c = m_Order[i];
        size_t j = i;
        // Only a strictly greater order moves up, so equal canvases stay in order of registration:
        // orders 2, 0, 2 become 0, 2, 2 with the first 2 still ahead.
        while (j > 0 && m_Order[j - 1]->sortingOrder > c->sortingOrder) {
            m_Order[j] = m_Order[j - 1];
            --j;
        }
        m_Order[j] = c;
    }
    for (Canvas* canvas : m_Order) {
        canvas->Layout();
    }
}

void UISystem::Draw(DrawList& list, SpriteSystem* world) {
    const GraphicDraw to(list, Graphics::Current(), static_cast<float>(Application::Screen().height));
    for (Canvas* canvas : m_Order) {
        if (world) {
            // Under this canvas go those of a lower order; an equal order draws over it.
            world->DrawOverCanvases(list, &canvas->sortingOrder);
        }
        for (const Canvas::Node& node : canvas->Nodes()) {
            if (node.rect) {
                node.graphic->Draw(to, node.screenRect, node.pixelScale, node.alpha);
            }
        }
    }
    // The null order comes after the last canvas, for the drawables that no canvas in the loop had
    // above it.
    if (world) {
        world->DrawOverCanvases(list, nullptr);
    }
}

Graphic* UISystem::Raycast(Vector2 screenPoint) const {
    for (size_t i = m_Order.size(); i-- > 0;) {
        const auto& nodes = m_Order[i]->Nodes();
        for (size_t j = nodes.size(); j-- > 0;) {
            const Canvas::Node& node = nodes[j];
            if (node.rect && node.blocksRaycasts && node.graphic->raycastTarget &&
                node.rect->ScreenRect().Contains(screenPoint)) {
                return node.graphic;
            }
        }
    }
    return nullptr;
}

Button* UISystem::ButtonAt(Vector2 screenPoint) const {
    Graphic* hit = Raycast(screenPoint);
    if (!hit) {
        return nullptr;
    }
    // The hit is often a child, such as a label on a button, so the search climbs through the
    // parents.
    for (GameObject* go = hit->GetGameObject(); go; go = go->GetParent()) {
        if (auto* button = go->GetComponent<Button>()) {
            // A button that is not interactable ends the climb, so the press does not fall through
            // to another button further up.
            return button->IsInteractable() ? button : nullptr;
        }
    }
    return nullptr;
}

void UISystem::PointerDown(Vector2 screenPoint) {
    Layout();
    // A second down without an up drops the earlier press without a click.
    CancelPress();
    if (Button* button = ButtonAt(screenPoint)) {
        button->m_Pressed = true;
        m_Pressed = Ref<Button>(button);
    }
}

void UISystem::PointerUp(Vector2 screenPoint) {
    Layout();
    Button* pressed = m_Pressed.Get();
    if (pressed) {
        pressed->m_Pressed = false;
    }
    // The press is cleared before Press() runs, so code called from there already finds no button
    // held.
    m_Pressed.Reset();
    // A press that ends off the button it began on is no click.
    if (pressed && ButtonAt(screenPoint) == pressed) {
        pressed->Press();
    }
}

void UISystem::CancelPress() {
    if (Button* pressed = m_Pressed.Get()) {
        pressed->m_Pressed = false;
    }
    m_Pressed.Reset();
}

} // namespace Engine
