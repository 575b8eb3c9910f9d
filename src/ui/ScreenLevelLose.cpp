/*
 * Wires the retry button, listed as hide-on-click before SetEvent reads that list, to
 * END_LEVEL_ADS.
 */
#include "ui/ScreenLevelLose.h"

#include "framework/EventController.h"
#include "framework/EventList.h"

namespace Tovik {

void ScreenLevelLose::Start() {
    listButtonHideOnClick.push_back(btnRetry);
    SetEvent(btnRetry, [] { EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS); });
}

} // namespace Tovik
