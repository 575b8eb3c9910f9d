#pragma once
// A UI button that raises one named event on the event bus when clicked. Main thread only.
#include "engine/scene/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"

#include <boost/describe.hpp>
#include <string>

namespace Tovik {

class CommonButton : public Engine::Component {
public:
    // Keeps `eventName`, removes every click listener of the button and adds one that raises
    // it with the empty payload. Without a button on the object: one error line, nothing wired.
    void SetEvent(std::string eventName);
    const std::string& EventName() const { return m_EventName; }

private:
    // The button on this object, looked up again once the one found before is destroyed.
    Engine::Button* GetButton();

    Engine::Ref<Engine::Button> m_Button;
    std::string m_EventName;

    BOOST_DESCRIBE_CLASS(CommonButton, (), (), (), (m_EventName))
};

} // namespace Tovik
