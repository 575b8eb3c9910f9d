#pragma once
// Stands in for the level loop in a scene that shows only the screens: starts a game at start,
// counts a won level, and starts the next game at every end-of-level step, as the game flow and
// the ads step do in the full game. Main thread only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tovik {

class ScreensPreviewController : public _BaseBehaviour,
                                 public IController,
                                 public IEventListener,
                                 public IEventAwake,
                                 public IEventStart {
public:
    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    void BehaviourAwake() override {}
    void BehaviourStart() override;

    BOOST_DESCRIBE_CLASS(ScreensPreviewController, (), (), (), ())
};

} // namespace Tovik
