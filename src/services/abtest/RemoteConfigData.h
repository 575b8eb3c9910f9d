#pragma once
// One remotely switchable value: the key the game reads it under, its names in the remote
// configuration of each platform, and a value for tests. Only keyName is read.
#include <boost/describe/class.hpp>

#include <string>

namespace Tovik {

struct RemoteConfigData {
    std::string keyName;
    std::string remoteKeyAndroid;
    std::string remoteKeyIOS;
    std::string testValue;
};
BOOST_DESCRIBE_STRUCT(RemoteConfigData, (), (keyName, remoteKeyAndroid, remoteKeyIOS, testValue))

} // namespace Tovik
