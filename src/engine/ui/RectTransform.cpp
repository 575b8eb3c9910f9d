#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace Engine {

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

void RectTransform::ForceUpdateRect() {
    Canvas* canvas = GetCanvas();
    if (!canvas) {
        return;
    }
    // Simplest and always right: the whole canvas again.
    canvas->Layout();
}

} // namespace Engine
