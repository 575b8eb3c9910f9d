/*
 * Gives an experiment's variants equal weights and renumbers their names, counting up from the
 * version in the first one.
 */
#include "services/abtest/ABTestConfig.h"

#include <charconv>
#include <stdexcept>

void ABTestConfig::SetDefaultRatioAndAB() {
    ListRandomRatio.assign(ListEventsAB.size(), 1);
    // With fewer than two variants there is nothing to rename, and front() needs a non-empty list.
    if (ListEventsAB.size() < 2) {
        return;
    }
    const std::string& first = ListEventsAB.front();
    size_t marker = first.find("_v");
    int base = 0;
    // Without a marker the range is empty, so from_chars fails and base stays 0.
    const char* begin = first.data() + (marker == std::string::npos ? first.size() : marker + 2);
    const char* end = first.data() + first.size();
    auto [stop, ec] = std::from_chars(begin, end, base);
    if (marker == std::string::npos || ec != std::errc{} || stop == begin) {
        throw std::invalid_argument("AB test " + KeyName + ": the first variant '" + first +
                                    "' has no version number after \"_v\"; name it like " + KeyName + "_v1");
    }
    // With KeyName "ads_12" and a first variant "ads_12_v3", the next two become "ads_12_v4" and
    // "ads_12_v5"; the first keeps its name.
    for (size_t k = 1; k < ListEventsAB.size(); ++k) {
        ListEventsAB[k] = KeyName + "_v" + std::to_string(base + static_cast<int>(k));
    }
}
