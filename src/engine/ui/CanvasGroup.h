#pragma once
// Opacity and pointer switches for an element and everything under it: alphas multiply down the
// tree, a group that is not interactable or does not block the pointer turns that off below it.
// Main thread only.
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace Engine {

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    BOOST_DESCRIBE_CLASS(CanvasGroup, (), (alpha, interactable, blocksRaycasts), (), ())
};

} // namespace Engine
