#pragma once
// Whether the server time is asked at all, and whether a failed request counts as a failure.
#include <boost/describe/enum.hpp>
#include <cstdint>

namespace Tovik {

// AllOffline: never ask. AllOnline: ask; a failed request reports false. Mix: ask; callers are
// told success even when the request failed.
BOOST_DEFINE_FIXED_ENUM_CLASS(TimeCheckType, int32_t, AllOffline, AllOnline, Mix)

} // namespace Tovik
