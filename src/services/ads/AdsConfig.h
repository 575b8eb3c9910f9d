#pragma once
// Ad network settings authored with the services configuration: application keys and unit
// identifiers, opaque to the system. They are identifiers of a deployment: never logged.
#include <boost/describe/class.hpp>

#include <string>

namespace Tovik {

struct AdsPlatformConfig {
    std::string appID;
    std::string interstitialID;
    std::string bannerID;
    std::string rewardID;
};
BOOST_DESCRIBE_STRUCT(AdsPlatformConfig, (), (appID, interstitialID, bannerID, rewardID))

struct OguryAdsPlatformConfig : AdsPlatformConfig {
    std::string thumbnailID;
};
BOOST_DESCRIBE_STRUCT(OguryAdsPlatformConfig, (AdsPlatformConfig), (thumbnailID))

struct AdsConfig {
    AdsPlatformConfig android;
    AdsPlatformConfig ios;
};
BOOST_DESCRIBE_STRUCT(AdsConfig, (), (android, ios))

struct OguryAdsConfig {
    OguryAdsPlatformConfig android;
    OguryAdsPlatformConfig ios;
};
BOOST_DESCRIBE_STRUCT(OguryAdsConfig, (), (android, ios))

// One source of the eCPM waterfall.
struct EcpmAdConfig {
    AdsConfig Config;
    double Ecpm = 0;
};
BOOST_DESCRIBE_STRUCT(EcpmAdConfig, (), (Config, Ecpm))

} // namespace Tovik
