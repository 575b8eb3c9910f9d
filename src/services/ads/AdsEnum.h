#pragma once
// The four ad placements; log lines write a placement by its enumerator name.
#include <boost/describe/enum.hpp>
#include <cstdint>

namespace Tovik {

BOOST_DEFINE_FIXED_ENUM_CLASS(AdsEnum, int32_t, BANNER_TOP, BANNER_BOTTOM, INTERSTITIAL, REWARD)

// "INTERSTITIAL" for AdsEnum::INTERSTITIAL; the number for a value outside the enumeration.
const char* AdsEnumName(AdsEnum adsType);

} // namespace Tovik
