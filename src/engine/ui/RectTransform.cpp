#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace Engine {

Rect Affine2::Apply(const Rect& r) const {
    const Vector2 a = Apply(r.Min());
    const Vector2 b = Apply(r.Max());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vector2 Affine2::Inverse(Vector2 p) const {
    return {scale.x != 0 ? (p.x - offset.x) / scale.x : 0.0f,
            scale.y != 0 ? (p.y - offset.y) / scale.y : 0.0f};
}

Canvas* RectTransform::GetCanvas() const {
    for (const GameObject* go = GetGameObject(); go; go = go->GetParent()) {
        if (Canvas* canvas = go->GetComponent<Canvas>()) {
            // The root one: a nested canvas is laid out with its root.
            Canvas* root = canvas;
            for (const GameObject* up = go->GetParent(); up; up = up->GetParent()) {
                if (Canvas* c = up->GetComponent<Canvas>()) {
                    root = c;
                }
            }
            return root;
        }
    }
    return nullptr;
}

void RectTransform::Place(const Affine2& parentToScreen, const Rect& parentRect) {
    m_ParentToScreen = parentToScreen;
    m_ParentRect = parentRect;
    const Vector2 lo(parentRect.x + anchorMin.x * parentRect.width,
                     parentRect.y + anchorMin.y * parentRect.height);
    const Vector2 hi(parentRect.x + anchorMax.x * parentRect.width,
                     parentRect.y + anchorMax.y * parentRect.height);
    const Vector2 size((hi.x - lo.x) + sizeDelta.x, (hi.y - lo.y) + sizeDelta.y);
    // The anchored position moves the pivot from its place between the anchors.
    const Vector2 pivotAt(lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
                          lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y);
    m_Rect = {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
    // The local scale acts about the pivot, on the element and everything under it.
    const Vector3 s = gameObject().transform().localScale();
    Affine2 local;
    local.scale = {s.x, s.y};
    local.offset = {pivotAt.x - s.x * pivotAt.x, pivotAt.y - s.y * pivotAt.y};
    m_ToScreen.scale = {parentToScreen.scale.x * local.scale.x, parentToScreen.scale.y * local.scale.y};
    m_ToScreen.offset = parentToScreen.Apply(local.offset);
    m_ScreenRect = m_ToScreen.Apply(m_Rect);
}

void RectTransform::ForceUpdateRect() {
    Canvas* canvas = GetCanvas();
    if (!canvas) {
        return;
    }
    // Simplest and always right: the whole canvas again.
    canvas->Layout();
}

} // namespace Engine
