#pragma once
// Turns the gameplay events into screen changes: a new game shows the in-game screen with the
// level, a win the win screen, a loss the lose screen. Main thread only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tovik {

class UIController : public _BaseBehaviour,
                     public IController,
                     public IEventListener,
                     public IEventAwake,
                     public IEventStart {
public:
    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    void BehaviourAwake() override {}
    void BehaviourStart() override {}

    BOOST_DESCRIBE_CLASS(UIController, (), (), (), ())
};

} // namespace Tovik
