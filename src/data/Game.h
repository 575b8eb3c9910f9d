#pragma once
// The game data of the current run; never stored.
#include "data/DateTime.h"
#include "data/IData.h"

#include <boost/describe/class.hpp>

namespace Tovik {

struct Game : IData {
    bool isDebugReset = false;
    int emptyData = 0;
    int abVersion = 0;
    float timeDelayFullAds = 0;
    DateTime timeStartLevel;
    DateTime timeEndLevel;

    void SetTimeStartLevel() { timeStartLevel = DateTime::Now(); }
    void SetTimeEndLevel() { timeEndLevel = DateTime::Now(); }
    // Whole seconds from start to end, truncated toward zero; negative when the end is earlier;
    // saturated at the int range.
    int TimeFinishLevel() const;
};
BOOST_DESCRIBE_STRUCT(Game, (IData),
                      (isDebugReset, emptyData, abVersion, timeDelayFullAds, timeStartLevel, timeEndLevel))

} // namespace Tovik
