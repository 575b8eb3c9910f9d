/*
 * Turns an aspect ratio into layout inputs. Apply rewrites only anchors, position and sizeDelta;
 * the rectangle itself comes from RectTransform::Place, which the canvas layout runs, or
 * UpdateRect when there is no canvas.
 */
#include "engine/ui/AspectRatioFitter.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void AspectRatioFitter::Apply(RectTransform& rect, const Rect& parent) const {
    // The negated test also turns away a NaN ratio.
    if (!(aspectRatio > 0) || aspectMode == AspectMode::None) {
        return;
    }
    const float spanX = (rect.anchorMax.x - rect.anchorMin.x) * parent.width;
    const float spanY = (rect.anchorMax.y - rect.anchorMin.y) * parent.height;
    switch (aspectMode) {
    case AspectMode::None:
        break;
    case AspectMode::WidthControlsHeight:
        // The anchor span is added to sizeDelta when placing, so it is taken off here: spans of
        // 200 and 50, sizeDelta.x 100 and ratio 2 give a height of 150, so sizeDelta.y becomes
        // 100.
        rect.sizeDelta.y = (spanX + rect.sizeDelta.x) / aspectRatio - spanY;
        break;
    case AspectMode::HeightControlsWidth:
        rect.sizeDelta.x = (spanY + rect.sizeDelta.y) * aspectRatio - spanX;
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.anchoredPosition = {0, 0};
        const bool wider = parent.height > 0 && aspectRatio > parent.width / parent.height;
        // In a parent of 200 by 100, ratio 1 is not wider: fitting gives 100 by 100, enveloping
        // 200 by 200.
        const bool byWidth = aspectMode == AspectMode::FitInParent ? wider : !wider;
        const float w = byWidth ? parent.width : parent.height * aspectRatio;
        const float h = byWidth ? parent.width / aspectRatio : parent.height;
        rect.sizeDelta = {w - parent.width, h - parent.height};
        break;
    }
    }
}

void AspectRatioFitter::UpdateRect() {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) {
        return;
    }
    if (rect->GetCanvas()) {
        rect->ForceUpdateRect();
    } else {
        Apply(*rect, rect->m_ParentRect);
        const Vector3 scale = rect->gameObject().transform().localScale;
        RectTransform::Placement placed;
        rect->Place(rect->m_ParentToScreen, rect->m_ParentRect, {scale.x, scale.y}, placed);
    }
}

} // namespace Engine
