#pragma once
// Keeps the video in step with the level loop: every new level watches the clip from its first
// frame, playing, and runs what the scene binds to a new level (the last win's confetti ends
// there). Main thread only.
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneEvent.h"
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tovik {

class VideoLevelController : public _BaseBehaviour, public IController, public IEventListener {
public:
    Engine::Ref<Engine::GameObject> videoPlayer; // the object that carries the MyVideoPlayer
    Engine::SceneEvent<> onNewGame;

    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;

    BOOST_DESCRIBE_CLASS(VideoLevelController, (), (videoPlayer, onNewGame), (), ())
};

} // namespace Tovik
