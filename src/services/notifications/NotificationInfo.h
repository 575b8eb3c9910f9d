#pragma once
// One reminder of the notification table: its message (empty for a random one) and its delay.
#include "services/notifications/NotificationTimeType.h"

#include <boost/describe/class.hpp>
#include <string>

namespace _TovikModules {

struct NotificationInfo {
    std::string message;
    float time = 0;
    NotificationTimeType timeType = NotificationTimeType::Second;
};
BOOST_DESCRIBE_STRUCT(NotificationInfo, (), (message, time, timeType))

} // namespace _TovikModules
