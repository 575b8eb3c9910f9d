#include "services/ads/AdsEventArgs.h"

#include "services/ads/AdsEnum.h"

#include <boost/describe/enum_to_string.hpp>

namespace Tovik {

const AdsEventArgs AdsEventArgs::FAIL(false, "");
const AdsEventArgs AdsEventArgs::FAIL_NO_ID(false, "Empty ads ID");
// The same text as FAIL_NO_ID, as the sources have always reported it.
const AdsEventArgs AdsEventArgs::FAIL_NOT_LOADED(false, "Empty ads ID");
const AdsEventArgs AdsEventArgs::DONE(true, "");
const AdsEventArgs AdsEventArgs::DONE_SKIP(true, "", true);
const AdsEventArgs AdsEventArgs::DONE_NO_SKIP(true, "", false);

const char* AdsEnumName(AdsEnum adsType) {
    return boost::describe::enum_to_string(adsType, "?");
}

} // namespace Tovik
