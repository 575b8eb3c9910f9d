#pragma once
// One log message as the support log keeps it.
#include "engine/core/Debug.h"

#include <boost/describe/class.hpp>

#include <string>

struct Logs {
    std::string condition;
    std::string stackTrace;
    Engine::LogType type = Engine::LogType::Log;
    // Local time of the message, "MM/dd/yyyy HH:mm:ss".
    std::string dateTime;
};
BOOST_DESCRIBE_STRUCT(Logs, (), (condition, stackTrace, type, dateTime))
