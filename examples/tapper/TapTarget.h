#pragma once
// The target's collider hands a press to the level. Main thread only.
#include "engine/core/Object.h"
#include "engine/input/Collider2D.h"
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace Tapper {

class TapperGame;

class TapTarget : public Engine::Component, public Engine::IColliderPointer {
public:
    Engine::Ref<TapperGame> game;

    void OnMouseDown() override;

    BOOST_DESCRIBE_CLASS(TapTarget, (), (game), (), ())
};

} // namespace Tapper
