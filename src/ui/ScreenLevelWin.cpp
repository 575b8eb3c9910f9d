/*
 * Wires the next button, listed as hide-on-click before SetEvent looks, to END_LEVEL_ADS.
 */
#include "ui/ScreenLevelWin.h"

#include "framework/EventController.h"
#include "framework/EventList.h"

namespace Tovik {

void ScreenLevelWin::Start() {
    listButtonHideOnClick.push_back(btnNext);
    SetEvent(btnNext, [] { EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS); });
}

} // namespace Tovik
