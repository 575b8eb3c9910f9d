#pragma once
// Makes its object breathe while it is switched on: the scale grows by `amount` and back, over
// and over, so a hint catches the eye. Switched off, the object gets its own scale back. Main
// thread only.
#include "engine/scene/Component.h"
#include "engine/core/Vector.h"
#include "engine/time/TweenManager.h"

#include <boost/describe.hpp>

namespace Engine {

class Pulse : public Component {
public:
    float amount = 0.15f; // of the object's own scale
    float period = 0.9f;  // seconds from small to large and back

    void OnEnable() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(Pulse, (), (amount, period), (), ())

private:
    Tween m_Tween;
    Vector3 m_Rest;
    bool m_Running = false;
};

} // namespace Engine
