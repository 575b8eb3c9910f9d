#pragma once
// The knob's collider hands the pointer's press, drag and release to the video player. Main
// thread only.
#include "engine/input/Collider2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Object.h"

#include <boost/describe.hpp>

namespace Tovik {

class MyVideoPlayer;

class Knob : public Engine::Component, public Engine::IColliderPointer {
public:
    Engine::Ref<Engine::GameObject> videoPlayer;  // the object that carries the player
    Engine::Ref<MyVideoPlayer> videoPlayerScript; // found on it at start

    void Start() override;
    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;

    BOOST_DESCRIBE_CLASS(Knob, (), (videoPlayer), (), ())
};

} // namespace Tovik
