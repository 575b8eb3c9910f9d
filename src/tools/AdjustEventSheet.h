#pragma once
// The attribution events' sheet for the sheet importer: its rows through the sheet proxy, blocking.
// Main thread only.
#include "services/analytics/AdjustAnalyticEventConfig.h"
#include "tools/GoogleSheetToCSV.h"

#include <optional>
#include <string>

namespace _TovikModules {

class AdjustEventSheet {
public:
    // The sheet's rows through the sheet proxy; nothing, with the reason, on failure.
    static std::optional<CsvRows> DownloadCsvFromAuthUrl(const std::string& url, std::string* error = nullptr);
    // Downloads the rows of config.adjustEventConfigUrl and refills config.listData from them. A
    // failed download, or one without rows, keeps the old list and answers false with the reason
    // in `error` (and the error log).
    static bool LoadData(AdjustAnalyticEventConfig& config, std::string& error);
};

} // namespace _TovikModules
