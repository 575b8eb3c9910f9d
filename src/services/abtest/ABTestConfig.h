#pragma once
// One experiment: its name, its variants and their weights. Authored as a configuration asset.
// KeyName ends in "_" and the test's date; each variant name ends in "v" and its version.
#include <boost/describe/class.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct ABTestConfig {
    std::string KeyName;
    bool IsActive = false;
    bool IsOnlyNewInstall = false;
    bool IsOverride = false; // carried with the test; assignment does not depend on it
    std::vector<std::string> ListEventsAB;
    std::vector<int32_t> ListRandomRatio;
    int DefaultValue = 0;
    bool IsForceValue = false;
    int ForceValue = 0;

    // Authoring: every weight 1, and the variants after the first renamed KeyName_v(a + k),
    // where a is the number after the first "_v" of the first variant. Throws
    // std::invalid_argument when that number is missing.
    void SetDefaultRatioAndAB();
};
BOOST_DESCRIBE_STRUCT(ABTestConfig, (),
                      (KeyName, IsActive, IsOnlyNewInstall, IsOverride, ListEventsAB, ListRandomRatio,
                       DefaultValue, IsForceValue, ForceValue))
