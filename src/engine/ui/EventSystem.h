#pragma once
// The UI's pointer dispatcher: while it is enabled on an active object, a press goes to the
// topmost raycast target under the pointer and the button above it; switched off, the UI takes
// no pointer input and a press in progress is dropped. Main thread only.
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace Engine {

class EventSystem : public Component {
public:
    // The enabled dispatcher on an active object, if any.
    static EventSystem* Current();

    void Update() override;
    void OnDisable() override;

    BOOST_DESCRIBE_CLASS(EventSystem, (), (), (), ())
};

} // namespace Engine
