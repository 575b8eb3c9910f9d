#pragma once
// The player data, kept in the secure store under "PlayerData".
#include "data/DateTime.h"
#include "data/IData.h"

#include <boost/describe/class.hpp>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

struct PlayerSecret : IData {
    // Read and written with "/" and ":" as the separators, whatever the device's region.
    static constexpr std::string_view DATE_TIME_FORMAT = "MM/dd/yyyy HH:mm:ss";

    std::optional<std::string> lastVersion;
    std::optional<std::string> lastPlayTime;
    bool isNoAds = false;
    int gold = 0;
    int level = 1;
    int levelTracking = 1;
    int levelFirstTime = 0;

    // lastPlayTime = now, local.
    void SaveLastPlayTime();
    // lastPlayTime read back; now (local) when it is missing or unreadable.
    DateTime GetLastPlayDateTime() const;
    // Saturates at the largest int.
    void AddLevel() {
        if (level < std::numeric_limits<int>::max()) {
            ++level;
        }
    }
};
BOOST_DESCRIBE_STRUCT(PlayerSecret, (IData),
                      (lastVersion, lastPlayTime, isNoAds, gold, level, levelTracking, levelFirstTime))

} // namespace Tovik
