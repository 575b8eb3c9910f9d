/*
 * Counts frame time down on a timer and runs the callback once per fixed step while the timer is
 * below zero. The constructors all end in the first one, which holds the checks.
 */
#include "framework/CustomFixedUpdate.h"

#include "engine/time/Time.h"

#include <algorithm>
#include <stdexcept>

namespace Tovik {

CustomFixedUpdate::CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback,
                                     float aMaxAllowedTimestep) {
    if (!aCallback) {
        throw std::invalid_argument("CustomFixedUpdate needs a valid callback");
    }
    // Written as a negated comparison so that NaN is rejected too.
    if (!(aTimeStep > 0.0f)) {
        throw std::invalid_argument("TimeStep needs to be greater than 0");
    }
    deltaTime(aTimeStep);
    m_MaxAllowedTimeStep = aMaxAllowedTimestep;
    m_Callback = std::move(aCallback);
}

CustomFixedUpdate::CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback)
    : CustomFixedUpdate(aTimeStep, std::move(aCallback), 0.0f) {}

CustomFixedUpdate::CustomFixedUpdate(OnFixedUpdateCallback aCallback)
    : CustomFixedUpdate(0.01f, std::move(aCallback), 0.0f) {}

CustomFixedUpdate::CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS, float aMaxAllowedTimestep)
    : CustomFixedUpdate(1.0f / aFPS, std::move(aCallback), aMaxAllowedTimestep) {}

CustomFixedUpdate::CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS)
    : CustomFixedUpdate(1.0f / aFPS, std::move(aCallback), 0.0f) {}

// The lower bound keeps the step above zero; with a zero step the timer would never climb back and
// Update would not end.
void CustomFixedUpdate::deltaTime(float value) {
    m_FixedTimeStep = std::max(value, MIN_STEP);
}

void CustomFixedUpdate::updateRate(float value) {
    m_FixedTimeStep = std::max(1.0f / value, MIN_STEP);
}

// With a step of 0.02, a frame of 0.05 takes the timer from 0 to -0.05 and runs three steps,
// leaving about 0.01 of credit for the next frame.
void CustomFixedUpdate::Update(float aDeltaTime) {
    m_Timer -= aDeltaTime;
    if (m_MaxAllowedTimeStep <= 0.0f) {
        while (m_Timer < 0.0f) {
            m_Callback(m_FixedTimeStep);
            m_Timer += m_FixedTimeStep;
        }
        return;
    }
    // The budget is checked between callbacks, so a slow one can still overrun it.
    const double deadline = Engine::Time::RealtimeSinceStartup() + m_MaxAllowedTimeStep;
    while (m_Timer < 0.0f) {
        if (Engine::Time::RealtimeSinceStartup() >= deadline) {
            break; // the rest stays owed for the next update
        }
        m_Callback(m_FixedTimeStep);
        m_Timer += m_FixedTimeStep;
    }
}

void CustomFixedUpdate::Update() {
    Update(Engine::Time::DeltaTime());
}

} // namespace Tovik
