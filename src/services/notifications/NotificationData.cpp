/*
 * Resolves table entries by index into the message to show and the delay in seconds.
 */
#include "services/notifications/NotificationData.h"

#include "util/RandomUtils.h"

namespace _TovikModules {

const std::string& NotificationData::RandomMessage() {
    return RandomUtils::Sample(listMgs);
}

std::string NotificationData::GetMessage(int id) {
    // A negative id becomes a huge index in the cast, so at() throws for it as well.
    const std::string& own = listInfo.at(static_cast<size_t>(id)).message;
    return own.empty() ? RandomMessage() : own;
}

std::chrono::duration<double> NotificationData::GetTimeSpan(int id) const {
    const NotificationInfo& info = listInfo.at(static_cast<size_t>(id));
    const double time = info.time;
    switch (info.timeType) {
    case NotificationTimeType::Second:
        return std::chrono::duration<double>(time);
    case NotificationTimeType::Hour:
        return std::chrono::duration<double>(time * 3600.0);
    // Day lands here, as does any number outside the enum: 2 gives 172800 seconds.
    default:
        return std::chrono::duration<double>(time * 86400.0);
    }
}

} // namespace _TovikModules
