#pragma once
// Closes the level loop: at the end of a level it asks the hub for an interstitial under the
// cool-down and starts the next level once that step is over, shown or not. Sizes the UI's
// bottom ad area to the banner. Main thread only.
#include "framework/IEventBehaviour.h"
#include "framework/_BaseBehaviour.h"

#include <cstdint>
#include <string_view>

namespace Tovik {

class AdsController : public _BaseBehaviour,
                      public IController,
                      public IEventListener,
                      public IEventAwake,
                      public IEventStart {
public:
    static constexpr float EDITOR_BANNER_HEIGHT = 150.0f;
    static constexpr float MIN_BANNER_AREA = 100.0f;
    static constexpr float MAX_BANNER_AREA = 200.0f;

    void LocateController() override;
    bool IsActive() override { return gameObject().activeSelf(); }
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    void BehaviourAwake() override {}
    void BehaviourStart() override;

    // Sets the bottom ad area's height to the banner's, in canvas units, within 100 to 200.
    void UpdateWhiteBannerSize();
    // An end-of-level ad step has been asked for and has not closed yet.
    bool IsAdStepPending() const { return m_PendingStep != 0; }

private:
    void EndLevelAds();
    void OnAdStepClosed(uint64_t step);

    uint64_t m_PendingStep = 0;
    uint64_t m_LastStep = 0;
};

} // namespace Tovik
