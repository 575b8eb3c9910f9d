#pragma once
// The notification table: the pool of random messages and the reminders to schedule, in order.
#include "services/notifications/NotificationInfo.h"

#include <boost/describe/class.hpp>
#include <string>
#include <vector>

namespace _TovikModules {

struct NotificationData {
    std::vector<std::string> listMgs;
    std::vector<NotificationInfo> listInfo;
};
BOOST_DESCRIBE_STRUCT(NotificationData, (), (listMgs, listInfo))

} // namespace _TovikModules
