/*
 * Listens for two game events: the end of a level starts one ad step, and the ads becoming ready
 * resizes the banner area. A step gets a number in EndLevelAds, and the hub is handed a close
 * action carrying it. OnAdStepClosed raises NEW_GAME only if that number is still pending, so the
 * two methods share m_PendingStep, where zero means no step is running.
 */
#include "services/ads/AdsController.h"

#include "data/Game.h"
#include "data/NumberText.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "services/ServicesController.h"
#include "services/ads/IAdsService.h"
#include "ui/UIGroup.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

void AdsController::LocateController() {
    Controllers::Add<AdsController>(this);
}

void AdsController::BehaviourStart() {
    // On a device the ad source's banner height is known once the ads have started.
    if (Engine::Application::IsEditor()) {
        UpdateWhiteBannerSize();
    }
}

void AdsController::OnEventRaise(std::string_view gameEvent, const EventParam&) {
    if (gameEvent == EventList::GamePlay::END_LEVEL_ADS) {
        EndLevelAds();
    } else if (gameEvent == EventList::Service::INIT_AD_DONE) {
        UpdateWhiteBannerSize();
    }
}

void AdsController::EndLevelAds() {
    if (m_PendingStep != 0) {
        // A second tap on "next" before the first step closed would start a second level.
        Engine::Debug::LogWarning(
            "AdsController: an end-of-level ad step is still running; this one is ignored");
        return;
    }
    // Counting before use keeps the number above zero, the value that means no step.
    const uint64_t step = ++m_LastStep;
    // Must be set before the close action can run: the branch without a hub calls it inside this
    // method, and an unset number would make OnAdStepClosed ignore it.
    m_PendingStep = step;
    Engine::Ref<AdsController> self(this);
    // The action may be called long after this method returns, so it holds a reference it can test
    // instead of a bare pointer; without a controller it does nothing.
    auto close = [self, step] {
        if (AdsController* controller = self.Get()) {
            controller->OnAdStepClosed(step);
        }
    };
    auto hub = Services();
    if (!hub) {
        Engine::Debug::LogWarning(
            "AdsController: the services hub is not registered; the next level starts without an ad");
        close();
        return;
    }
    auto game = Game();
    // Without a game object the delay passed is 0 seconds. The step stays pending until the hub
    // calls the close action.
    hub->ShowFullAdsWithTime(game ? game->timeDelayFullAds : 0.0f, close, nullptr);
}

void AdsController::OnAdStepClosed(uint64_t step) {
    // Each step starts exactly one level, however often its close action is called.
    if (step != m_PendingStep) {
        return;
    }
    // Cleared before the event goes out, so that a listener ending a level during NEW_GAME finds
    // no step pending and gets its own.
    m_PendingStep = 0;
    EventController::RaiseEvent(EventList::GamePlay::NEW_GAME);
}

void AdsController::UpdateWhiteBannerSize() {
    Engine::Debug::LogWarning("UpdateWhiteBannerSize");
    auto ui = UI();
    Engine::RectTransform* area = ui ? ui->bottomAds.Get() : nullptr;
    Engine::CanvasScaler* scaler = ui ? ui->canvasScaler.Get() : nullptr;
    if (!area || !scaler) {
        Engine::Debug::LogWarning(std::string("AdsController: ") +
                                  (!ui     ? "no UI group has registered"
                                   : !area ? "the UI group has no bottomAds"
                                           : "the UI group has no canvasScaler") +
                                  "; the banner area keeps its size");
        return;
    }
    // Kept so that the assignment at the end changes the height alone.
    const float width = area->sizeDelta.x;
    const Engine::ScreenInfo& screen = Engine::Application::Screen();
    float bannerHeight = EDITOR_BANNER_HEIGHT;
    if (!Engine::Application::IsEditor()) {
        auto hub = Services();
        IAdsService* ads = hub ? hub->Ads() : nullptr;
        // With no hub or no ad source the banner counts as 0 high, and only the safe-area offset
        // remains.
        bannerHeight = ads ? ads->GetBannerHeight() : 0.0f;
    }
    // Still in screen pixels. The ratio of reference height to screen height turns it into canvas
    // units: a sum of 150 on a screen 2400 high with a reference height of 1920 gives 150 * 0.8 =
    // 120, which the clamp leaves alone.
    const float sum = screen.safeY + bannerHeight;
    Engine::Debug::LogWarning("bannerHeight: " + NumberText::Format(sum));
    const float refHeight = scaler->referenceResolution.y;
    Engine::Debug::LogWarning("screen height: " + std::to_string(screen.height));
    Engine::Debug::LogWarning("canvasScaler ref height: " + NumberText::Format(refHeight));
    // A zero-height screen gives no ratio; the clamp below then settles the area.
    float scaled = screen.height > 0 ? sum * (refHeight / static_cast<float>(screen.height)) : 0.0f;
    Engine::Debug::LogWarning("scaleBannerHeight: " + NumberText::Format(scaled));
    // The clamp would let a NaN through, since its comparisons are all false, and would turn
    // positive infinity into the maximum; both become the minimum here.
    if (!std::isfinite(scaled)) {
        scaled = MIN_BANNER_AREA;
    }
    area->sizeDelta = {width, std::clamp(scaled, MIN_BANNER_AREA, MAX_BANNER_AREA)};
}

} // namespace Tovik
