#pragma once
// Turns irregular frame times into callbacks at a fixed rate, catching up on missed steps,
// optionally within a real-time budget per update.
#include <functional>

namespace Tovik {

class CustomFixedUpdate {
public:
    using OnFixedUpdateCallback = std::function<void(float)>;

    CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback, float aMaxAllowedTimestep);
    CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback);
    explicit CustomFixedUpdate(OnFixedUpdateCallback aCallback);
    CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS, float aMaxAllowedTimestep);
    CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS);

    float deltaTime() const { return m_FixedTimeStep; }
    void deltaTime(float value);
    float updateRate() const { return 1.0f / m_FixedTimeStep; }
    void updateRate(float value);
    float MaxAllowedTimeStep() const { return m_MaxAllowedTimeStep; }
    void MaxAllowedTimeStep(float value) { m_MaxAllowedTimeStep = value; }
    // Time left until the next step; negative while steps are owed.
    float Timer() const { return m_Timer; }

    void Update(float aDeltaTime);
    // With the engine's scaled time of the current frame.
    void Update();

private:
    static constexpr float MIN_STEP = 0.000001f;
    float m_FixedTimeStep = 0.01f;
    float m_Timer = 0.0f;
    OnFixedUpdateCallback m_Callback;
    float m_MaxAllowedTimeStep = 0.0f;
};

} // namespace Tovik
