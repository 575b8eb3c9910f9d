#pragma once
// Today's progress of one mission, as stored.
#include <boost/describe/class.hpp>

#include <string>

namespace Tovik {

struct MissionData {
    MissionData() = default;
    explicit MissionData(std::string keyName) : KeyName(std::move(keyName)) {}

    std::string KeyName;
    int Value = 0;
    bool IsClaimed = false;
    bool IsDone = false; // kept in the stored form; the service neither sets nor reads it

    bool operator==(const MissionData&) const = default;
};
BOOST_DESCRIBE_STRUCT(MissionData, (), (KeyName, Value, IsClaimed, IsDone))

} // namespace Tovik
