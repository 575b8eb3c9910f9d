#pragma once
// The frame-rate display the debug menu switches: frames per second of real time, measured over
// half-second spans, drawn in the top-left corner while its object is active. Main thread only.
#include "engine/scene/Component.h"

#include <boost/describe.hpp>

namespace _TovikModules {

class FpsDisplay : public Engine::Component {
public:
    void Update() override;
    void OnGUI() override;
    // The last measured rate (0 before the first span has ended).
    float FramesPerSecond() const { return m_Fps; }

    BOOST_DESCRIBE_CLASS(FpsDisplay, (), (), (), ())

private:
    float m_Fps = 0;
    float m_SpanTime = 0;
    int m_SpanFrames = 0;
};

} // namespace _TovikModules
