#pragma once
// Maps the game's analytics event names to an attribution service's event identifiers, read from a sheet.
#include "tools/GoogleSheetToCSV.h"

#include <boost/describe.hpp>
#include <map>
#include <optional>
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
    void LoadData(const _TovikModules::CsvRows& rows);
    // Downloads the rows of adjustEventConfigUrl through the sheet proxy (blocking) and refills
    // listData from them. A failed download, or one without rows, keeps the old list and answers
    // false with the reason in `error` (and the error log).
    bool LoadData();
    bool LoadData(std::string& error);
    // The sheet's rows through the sheet proxy, blocking; nothing, with the reason, on failure.
    static std::optional<_TovikModules::CsvRows> DownloadCsvFromAuthUrl(const std::string& url,
                                                                        std::string* error = nullptr);
    // Event name to Android identifier, for entries that have both; a later row wins.
    std::map<std::string, std::string> GetDictEvent() const;
};
BOOST_DESCRIBE_STRUCT(AdjustAnalyticEventConfig, (),
                      (adjustEventConfigUrl, gameNameAndroid, gameNameIos, listData))
