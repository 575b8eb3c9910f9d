/*
 * Places a tree of UI elements on the screen and lists its graphics for drawing. Flatten turns the
 * object tree into an array with parents before children, and Layout walks that array once, each
 * element reading what its parent left in m_Placed. The array is kept until the world's tree
 * version changes, and elements whose inputs and parent are unchanged are skipped. The results go
 * to the RectTransforms, to m_Nodes and to the buttons' target graphics.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {

// What the layout needs to know of a component, worked out on its first layout and kept.
enum class UiKind : uint8_t { Unknown = 0, Other, Rect, Graphic, Group, Fitter, Button };

// The casts run once per component; after that the stored byte answers. Zero has to stay Unknown,
// as it marks a component not yet classified.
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

// Comparing bytes makes a NaN equal to itself, where == would report a change at every layout.
template <typename T> bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

Canvas::Inputs Canvas::InputsOf(const RectTransform& rect, const Transform& transform) {
    return {rect.anchorMin,        rect.anchorMax, rect.pivot, rect.anchoredPosition,
            rect.sizeDelta,        {transform.localScale.x, transform.localScale.y}};
}

inline bool Canvas::SameInputs(const RectTransform& rect, const Transform& transform, const Inputs& was) {
    // XOR leaves zero only for identical bits, and OR gathers any difference. A change from 0 to
    // -0 counts as one, which costs no more than a needless placing.
    const auto bits = [](Vector2 v) { return std::bit_cast<uint64_t>(v); };
    // One test of them all, without a branch for each.
    return ((bits(rect.anchorMin) ^ bits(was.anchorMin)) | (bits(rect.anchorMax) ^ bits(was.anchorMax)) |
            (bits(rect.pivot) ^ bits(was.pivot)) | (bits(rect.anchoredPosition) ^ bits(was.anchoredPosition)) |
            (bits(rect.sizeDelta) ^ bits(was.sizeDelta)) |
            (bits({transform.localScale.x, transform.localScale.y}) ^ bits(was.scale))) == 0;
}

float Canvas::ScaleFactor() const {
    const auto* scaler = GetGameObject() ? gameObject().GetComponent<CanvasScaler>() : nullptr;
    if (!scaler || !scaler->IsEnabled()) {
        return 1.0f;
    }
    const ScreenInfo& screen = Application::Screen();
    return scaler->ComputeScaleFactor(static_cast<float>(screen.width), static_cast<float>(screen.height));
}

bool Canvas::IsNested() const {
    // The search starts at the parent, so a canvas does not count itself.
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
    GameObject& root = gameObject();
    if (!root.activeInHierarchy()) {
        m_Nodes.clear();
        // Once the root is active again, the kept walk may still match the tree version; this flag
        // makes that layout rebuild the nodes and place everything.
        m_Fresh = true;
        return;
    }
    // The tree's shape changes seldom, its values every frame: the walk of it is kept until the
    // world reports a change of shape.
    const uint64_t version = World::Get().TreeVersion();
    // Elements hold raw pointers and were filtered by enabled state, so the walk is good only for
    // the version it was built at.
    if (version != m_FlattenedAt) {
        m_Elements.clear();
        m_Groups.clear();
        Flatten(root, -1);
        m_Placed.assign(m_Elements.size(), Placed{});
        m_FlattenedAt = version;
        m_Fresh = true;
    }
    if (m_Fresh) {
        m_Nodes.clear();
        for (Element& e : m_Elements) {
            // An index, since m_Nodes may reallocate while it grows. Nodes follow element order,
            // which is the draw order.
            e.node = e.graphic ? static_cast<int32_t>(m_Nodes.size()) : -1;
            if (e.graphic) {
                Node& node = m_Nodes.emplace_back();
                node.rect = e.rect;
                node.graphic = e.graphic;
            }
        }
    }
    const ScreenInfo& screen = Application::Screen();
    const float factor = ScaleFactor();
    Placed top;
    top.toScreen.scale = {factor, factor};
    // The canvas covers the screen whatever its own anchors say.
    top.rect = {0, 0, factor > 0 ? static_cast<float>(screen.width) / factor : 0.0f,
                factor > 0 ? static_cast<float>(screen.height) / factor : 0.0f};
    top.screenRect = top.toScreen.Apply(top.rect);
    // Compared with the previous screen before m_Top is overwritten below. A resize or a new scale
    // factor therefore moves the whole tree.
    top.moved = m_Fresh || !SameBits(top.toScreen, m_Top.toScreen) || !SameBits(top.rect, m_Top.rect);
    top.regrouped = false;
    m_Top = top;
    Element* const elements = m_Elements.data();
    Placed* const placings = m_Placed.data();
    const size_t count = m_Elements.size();
    for (size_t i = 0; i < count; ++i) {
        Element& e = elements[i];
        // Parents come earlier in the array, so this entry already holds the current layout's
        // values.
        const Placed& up = e.parent < 0 ? top : placings[e.parent];
        Placed& placed = placings[i];
        // The root is left out because it is placed from the screen, not from its own anchors.
        const bool reinput = e.rect && e.parent >= 0 && !SameInputs(*e.rect, *e.transform, e.placedWith);
        if (e.quiet && !reinput && !up.moved && !up.regrouped) {
            // Most elements in most frames: nothing to do.
            placed.moved = false;
            // Both flags must be cleared, or the children would act on those left from an earlier
            // layout.
            placed.regrouped = false;
            continue;
        }
        float alpha = up.alpha;
        bool interactable = up.interactable;
        bool blocks = up.blocksRaycasts;
        for (uint32_t g = e.groupsBegin; g < e.groupsEnd; ++g) {
            const CanvasGroup& group = *m_Groups[g];
            // Opacity multiplies down the tree: a group at 0.5 under another at 0.5 gives 0.25.
            // The two switches can be turned off on the way down but not on again.
            alpha *= group.alpha;
            interactable = interactable && group.interactable;
            blocks = blocks && group.blocksRaycasts;
        }
        bool moved = up.moved;
        if (RectTransform* rect = e.rect) {
            if (e.parent < 0) {
                if (moved) {
                    // The canvas root: the screen, in canvas units.
                    rect->m_ParentToScreen = up.toScreen;
                    rect->m_ParentRect = up.rect;
                    rect->m_Rect = up.rect;
                    rect->m_ToScreen = up.toScreen;
                    rect->m_ScreenRect = up.screenRect;
                    placed.toScreen = up.toScreen;
                    placed.rect = up.rect;
                    placed.screenRect = up.screenRect;
                }
            } else {
                // A fitter rewrites the inputs from the parent's rectangle each time.
                moved = moved || e.fitter || reinput;
                // Through the moved flag, everything under a fitter is placed again at each layout
                // too.
                if (moved) {
                    if (e.fitter) {
                        e.fitter->Apply(*rect, up.rect);
                    }
                    // Recorded after the fitter has run, so the next comparison is against the
                    // values actually placed.
                    e.placedWith = InputsOf(*rect, *e.transform);
                    rect->Place(up.toScreen, up.rect, e.placedWith.scale, placed);
                }
            }
        }
        // The groups' values change without the tree changing shape: compared each time.
        const bool regrouped =
            alpha != placed.alpha || interactable != placed.interactable || blocks != placed.blocksRaycasts;
        // GroupInteractable reads these fields, so they have to be written before the button step
        // below asks IsInteractable.
        if (e.rect && (moved || regrouped)) {
            e.rect->m_Alpha = alpha;
            e.rect->m_Interactable = interactable;
            e.rect->m_BlocksRaycasts = blocks;
        }
        // An object without a rectangle hands on its parent's frame, so its children anchor to the
        // nearest rectangle above.
        if (!e.rect && moved) {
            placed.toScreen = up.toScreen;
            placed.rect = up.rect;
            placed.screenRect = up.screenRect;
        }
        if (e.node >= 0 && (moved || regrouped)) {
            Node& node = m_Nodes[static_cast<size_t>(e.node)];
            node.screenRect = placed.screenRect;
            // A negative local scale mirrors the element, but the pixel scale stays positive.
            node.pixelScale = std::abs(placed.toScreen.scale.y);
            node.alpha = alpha;
            node.interactable = interactable;
            node.blocksRaycasts = blocks;
        }
        // Stored only now, because the regrouped test above needed the previous layout's values.
        placed.alpha = alpha;
        placed.interactable = interactable;
        placed.blocksRaycasts = blocks;
        placed.moved = moved;
        placed.regrouped = regrouped;
        // Runs even when nothing moved, since a press or the interactable switch can change on its
        // own; this is why an element with a button is not quiet.
        if (e.button) {
            if (Graphic* target = e.button->TargetGraphic()) {
                const bool clickable = e.button->IsInteractable();
                target->tint = !clickable               ? e.button->disabledColor
                               : e.button->IsPressed() ? e.button->pressedColor
                                                       : e.button->normalColor;
                target->pressed = clickable && e.button->IsPressed();
            }
        }
    }
    m_Fresh = false;
}

// Appends go and then its active children, depth first, which yields the draw order. It does not
// check go itself: Layout tests the root and the loop below tests each child.
void Canvas::Flatten(GameObject& go, int32_t parent) {
    Element e;
    e.parent = parent;
    e.transform = &go.transform();
    e.groupsBegin = static_cast<uint32_t>(m_Groups.size());
    // One pass over the components: what this element is and which groups it starts.
    for (const auto& c : go.Components()) {
        Component* comp = c.get();
        if (comp->IsDestroyed()) {
            continue;
        }
        switch (KindOf(*comp)) {
        case UiKind::Rect:
            // The first rectangle on an object is used, as are the first button and the first
            // enabled graphic; of several enabled fitters, the last is.
            e.rect = e.rect ? e.rect : static_cast<RectTransform*>(comp);
            break;
        case UiKind::Graphic:
            if (auto* g = static_cast<Graphic*>(comp); !e.graphic && g->IsEnabled()) {
                e.graphic = g;
            }
            break;
        case UiKind::Group:
            if (auto* group = static_cast<CanvasGroup*>(comp); group->IsEnabled()) {
                m_Groups.push_back(group);
            }
            break;
        case UiKind::Fitter:
            if (auto* f = static_cast<AspectRatioFitter*>(comp); f->IsEnabled()) {
                e.fitter = f;
            }
            break;
        case UiKind::Button:
            e.button = e.button ? e.button : static_cast<Button*>(comp);
            break;
        case UiKind::Unknown:
        case UiKind::Other:
            break;
        }
    }
    // The range is closed before the children are visited, as they append their own groups to the
    // same array.
    e.groupsEnd = static_cast<uint32_t>(m_Groups.size());
    e.quiet = e.rect && parent >= 0 && !e.fitter && !e.button && e.groupsBegin == e.groupsEnd;
    // The children get an index because their own push_back calls may move the elements.
    const auto at = static_cast<int32_t>(m_Elements.size());
    m_Elements.push_back(e);
    for (const auto& child : go.Children()) {
        if (!child->IsDestroyed() && child->activeSelf()) {
            Flatten(*child, at);
        }
    }
}

} // namespace Engine
