#pragma once
// A scene test controller: at start it bobs the UI group's hello text up and down for ever; the
// space key reloads the first scene (not while a GUI text field has the keyboard). Main thread
// only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>

namespace Tovik {

class TestController : public _BaseBehaviour,
                       public IController,
                       public IEventListener,
                       public IEventStart,
                       public IEventUpdate {
public:
    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void BehaviourStart() override;
    void BehaviourUpdate(float deltaTime) override;
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;

    BOOST_DESCRIBE_CLASS(TestController, (), (), (), ())
};

} // namespace Tovik
