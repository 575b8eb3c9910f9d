#pragma once
// The notification table: the pool of random messages and the reminders to schedule, in order.
#include "services/notifications/NotificationInfo.h"

#include <boost/describe/class.hpp>
#include <chrono>
#include <string>
#include <vector>

namespace _TovikModules {

struct NotificationData {
    std::vector<std::string> listMgs;
    std::vector<NotificationInfo> listInfo;

    // A random element of listMgs; throws std::out_of_range when the pool is empty.
    const std::string& RandomMessage();
    // The entry's own message, or a random one when it has none.
    std::string GetMessage(int id);
    std::chrono::duration<double> GetTimeSpan(int id) const;
};
BOOST_DESCRIBE_STRUCT(NotificationData, (), (listMgs, listInfo))

} // namespace _TovikModules
