/*
 * Units for a reminder's delay, numbered from 0 in order.
 */
#pragma once
#include <boost/describe/enum.hpp>
#include <cstdint>

namespace _TovikModules {

BOOST_DEFINE_FIXED_ENUM_CLASS(NotificationTimeType, int32_t, Second, Hour, Day)

} // namespace _TovikModules
