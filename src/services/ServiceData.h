#pragma once
// The services record, kept in the secure store under "ServiceData": the no-ads switches and
// the server time's check mode. The custom analytics parameters are never stored.
#include "data/IData.h"
#include "services/analytics/AnalyticParams.h"
#include "services/online/TimeCheckType.h"

#include <boost/describe/class.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Tovik {

using CustomParamsFunc = std::function<AnalyticParams()>;

struct ServiceData : IData {
    bool isNoAds = false;
    bool isNoAdsReward = false;
    bool isInterFallbackForReward = false;
    TimeCheckType timeCheckType = TimeCheckType::AllOffline;
    // Extra parameters per event name, added to every push of that event.
    std::optional<std::map<std::string, CustomParamsFunc, std::less<>>> dictCustomParams;

    // A null function is ignored; a second one for the same event replaces the first.
    void SetDictEventParam(const std::string& eventName, CustomParamsFunc funcParams);
};
BOOST_DESCRIBE_STRUCT(ServiceData, (IData), (isNoAds, isNoAdsReward, isInterFallbackForReward, timeCheckType))

} // namespace Tovik
