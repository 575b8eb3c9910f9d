#include "engine/ui/Canvas.h"

#include "engine/core/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace Engine {

namespace {

// What the layout needs to know of a component, worked out on its first layout and kept.
enum class UiKind : uint8_t { Unknown = 0, Other, Rect, Graphic, Group, Fitter, Button };

UiKind KindOf(Component& c) {
    auto kind = static_cast<UiKind>(c.CachedKind());
    if (kind == UiKind::Unknown) {
        kind = dynamic_cast<RectTransform*>(&c)       ? UiKind::Rect
               : dynamic_cast<Graphic*>(&c)           ? UiKind::Graphic
               : dynamic_cast<CanvasGroup*>(&c)       ? UiKind::Group
               : dynamic_cast<AspectRatioFitter*>(&c) ? UiKind::Fitter
               : dynamic_cast<Button*>(&c)            ? UiKind::Button
                                                      : UiKind::Other;
        c.SetCachedKind(static_cast<uint8_t>(kind));
    }
    return kind;
}

} // namespace

float Canvas::ScaleFactor() const {
    const auto* scaler = GetGameObject() ? gameObject().GetComponent<CanvasScaler>() : nullptr;
    if (!scaler || !scaler->IsEnabled()) {
        return 1.0f;
    }
    const ScreenInfo& screen = Application::Screen();
    return scaler->ComputeScaleFactor(static_cast<float>(screen.width), static_cast<float>(screen.height));
}

bool Canvas::IsNested() const {
    for (const GameObject* up = gameObject().GetParent(); up; up = up->GetParent()) {
        if (up->GetComponent<Canvas>()) {
            return true;
        }
    }
    return false;
}

void Canvas::OnEnable() {
    UISystem::Current().Register(*this);
}

void Canvas::OnDisable() {
    UISystem::Current().Unregister(*this);
}

void Canvas::Layout() {
    m_Nodes.clear();
    GameObject& root = gameObject();
    if (!root.activeInHierarchy()) {
        return;
    }
    const ScreenInfo& screen = Application::Screen();
    const float factor = ScaleFactor();
    Affine2 toScreen;
    toScreen.scale = {factor, factor};
    // The canvas covers the screen whatever its own anchors say.
    const Rect screenRect{0, 0, factor > 0 ? static_cast<float>(screen.width) / factor : 0.0f,
                          factor > 0 ? static_cast<float>(screen.height) / factor : 0.0f};
    Walk(root, toScreen, screenRect, 1.0f, true, true);
}

void Canvas::Walk(GameObject& go, const Affine2& parentToScreen, const Rect& parentRect, float alpha,
                  bool interactable, bool blocks) {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    AspectRatioFitter* fitter = nullptr;
    Button* button = nullptr;
    // One pass over the components: what this element is and which group it starts.
    for (const auto& c : go.Components()) {
        Component* comp = c.get();
        if (comp->IsDestroyed()) {
            continue;
        }
        switch (KindOf(*comp)) {
        case UiKind::Rect:
            rect = rect ? rect : static_cast<RectTransform*>(comp);
            break;
        case UiKind::Graphic:
            if (auto* g = static_cast<Graphic*>(comp); !graphic && g->IsEnabled()) {
                graphic = g;
            }
            break;
        case UiKind::Group:
            if (auto* group = static_cast<CanvasGroup*>(comp); group->IsEnabled()) {
                alpha *= group->alpha;
                interactable = interactable && group->interactable;
                blocks = blocks && group->blocksRaycasts;
            }
            break;
        case UiKind::Fitter:
            if (auto* f = static_cast<AspectRatioFitter*>(comp); f->IsEnabled()) {
                fitter = f;
            }
            break;
        case UiKind::Button:
            button = button ? button : static_cast<Button*>(comp);
            break;
        case UiKind::Unknown:
        case UiKind::Other:
            break;
        }
    }
    Affine2 childToScreen = parentToScreen;
    Rect childRect = parentRect;
    if (rect) {
        if (&go == GetGameObject()) {
            // The canvas root: the screen, in canvas units.
            rect->m_ParentToScreen = parentToScreen;
            rect->m_ParentRect = parentRect;
            rect->m_Rect = parentRect;
            rect->m_ToScreen = parentToScreen;
            rect->m_ScreenRect = parentToScreen.Apply(parentRect);
        } else {
            if (fitter) {
                fitter->Apply(*rect, parentRect);
            }
            rect->Place(parentToScreen, parentRect);
        }
        rect->m_Alpha = alpha;
        rect->m_Interactable = interactable;
        rect->m_BlocksRaycasts = blocks;
        childToScreen = rect->m_ToScreen;
        childRect = rect->m_Rect;
    }
    if (button) {
        if (Graphic* target = button->TargetGraphic()) {
            target->tint = !button->IsInteractable() ? button->disabledColor
                           : button->IsPressed()     ? button->pressedColor
                                                     : button->normalColor;
            target->pressed = button->IsInteractable() && button->IsPressed();
        }
    }
    if (graphic) {
        m_Nodes.push_back({rect, graphic, alpha, interactable, blocks});
    }
    for (const auto& child : go.Children()) {
        if (!child->IsDestroyed() && child->activeSelf()) {
            Walk(*child, childToScreen, childRect, alpha, interactable, blocks);
        }
    }
}

} // namespace Engine
