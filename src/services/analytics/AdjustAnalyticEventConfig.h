#pragma once
// Maps the game's analytics event names to an attribution service's event identifiers, read from a
// sheet (the sheet importer downloads it: tools/AdjustEventSheet.h).
#include <boost/describe.hpp>
#include <map>
#include <string>
#include <vector>

struct AdjustAnalyticEventConfig {
    struct Param {
        std::string gameEvent;
        std::string adjustAndroidEventId;
        std::string adjustIosEventId;
        BOOST_DESCRIBE_CLASS(Param, (), (gameEvent, adjustAndroidEventId, adjustIosEventId), (), ())
    };

    std::string adjustEventConfigUrl;
    std::string gameNameAndroid;
    std::string gameNameIos;
    std::vector<Param> listData;

    // Refills listData from the sheet's rows (row 0 the headers); no rows leaves it empty.
    void LoadData(const std::vector<std::vector<std::string>>& rows);
    // Event name to Android identifier, for entries that have both; a later row wins.
    std::map<std::string, std::string> GetDictEvent() const;
};
BOOST_DESCRIBE_STRUCT(AdjustAnalyticEventConfig, (),
                      (adjustEventConfigUrl, gameNameAndroid, gameNameIos, listData))
