#pragma once
// A controller that records the name of every event delivered to it, so a test can check what
// was raised (and what was not). Put it under the event controller in a scene: "RaisedEvents".
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <boost/describe.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

class EventRecorder : public Tovik::_BaseBehaviour, public Tovik::IController, public Tovik::IEventListener {
public:
    std::vector<std::string> events;

    void LocateController() override {}
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const Tovik::EventParam&) override {
        events.emplace_back(gameEvent);
    }
    int Count(std::string_view name) const;

    BOOST_DESCRIBE_CLASS(EventRecorder, (), (), (), ())
};

} // namespace TestSupport
