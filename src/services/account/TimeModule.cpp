/*
 * Splits a number of seconds into parts once, when it is set, and builds the countdown text from
 * those parts on request. The text methods differ only in how many trailing parts they ask Join
 * for.
 */
#include "services/account/TimeModule.h"

#include <cstdlib>

namespace Tovik {
namespace {

// At least as many digits as the pattern has zeros; a minus sign goes in front.
std::string Pad(int value, const std::string& pattern) {
    // Widened before taking the absolute value, since that of the smallest int does not fit an
    // int. With pattern "00", 7 gives "07", -7 gives "-07" and 123 stays "123".
    std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
    if (digits.size() < pattern.size()) {
        digits.insert(0, pattern.size() - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

} // namespace

// Each part is the remainder below the next larger unit: 93784 gives 1 day, 26 - 24 = 2 hours, 184
// / 60 = 3 minutes and 4 seconds.
void TimeModule::SetTotalSeconds(int s) {
    totalSeconds = s;
    days = s / 86400;
    hours = s / 3600 - 24 * days;
    minutes = (s - 3600 * (s / 3600)) / 60;
    seconds = s - 60 * (s / 60);
}

std::string TimeModule::Join(bool withSpace, int partCount) const {
    const std::string& separator = withSpace ? split2 : split;
    const int parts[] = {days, hours, minutes, seconds};
    std::string text;
    // Counts parts from the end: a partCount of 2 starts at index 2, giving minutes and seconds.
    // It must be 1 to 4 to stay inside the array.
    for (int i = 4 - partCount; i < 4; ++i) {
        if (!text.empty()) {
            text += separator;
        }
        text += Pad(parts[i], format);
    }
    return text;
}

// The largest part that is at least 1 decides the length, and zeros after it are kept: 3605
// seconds give "01:00:05".
std::string TimeModule::GetTimeString(bool withSpace) const {
    if (days >= 1) {
        return Join(withSpace, 4);
    }
    if (hours >= 1) {
        return Join(withSpace, 3);
    }
    if (minutes >= 1) {
        return Join(withSpace, 2);
    }
    return Join(withSpace, 1);
}

std::string TimeModule::GetTimeStringMin3(bool withSpace) const {
    return Join(withSpace, days >= 1 ? 4 : 3);
}

} // namespace Tovik
