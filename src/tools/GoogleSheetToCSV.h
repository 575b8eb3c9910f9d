#pragma once
// Spreadsheet links taken apart, sheets downloaded through the sheet proxy, and CSV text read
// into rows of cells. The static parts are pure and any thread; downloads are main thread only
// and run as routines of the component.
#include "engine/scene/Component.h"
#include "engine/net/WebRequest.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace _TovikModules {

// Rows of cells; the first row is the header unless the reader was asked to skip it.
using CsvRows = std::vector<std::vector<std::string>>;

class GoogleSheetToCSV : public Engine::Component {
public:
    using OnComplete = std::function<void(CsvRows)>;
    using OnError = std::function<void(const std::string&)>;

    // What a download gave: the rows, or the error text also passed to onError.
    struct DownloadOutcome {
        std::optional<CsvRows> rows;
        std::string error;
    };

    static constexpr std::string_view SPLIT_RE = R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))";
    static constexpr std::string_view LINE_SPLIT_RE = "\r\n|\n\r|\n|\r";
    static constexpr std::string_view TRIM_CHARS = "\"";
    static constexpr std::string_view StartDocIdSearch = "spreadsheets/d/";
    static constexpr std::string_view EndDocIdSearch = "/";
    static constexpr std::string_view SpreadSheetId = "gid";
    // Name of the build setting holding the spreadsheet service's address (ends in a slash).
    static constexpr std::string_view SERVICE_URL_SETTING = "sheet.service_url";

    // The text between "spreadsheets/d/" and the link's last slash; empty when the link has no such part.
    static std::string GetDocId(std::string_view url);
    // The "gid" query parameter, read after every '#' has become '?'.
    static std::optional<std::string> GetSheetId(std::string_view url);
    // Query parameters of an address; values of a repeated name are joined with ','. No percent-decoding.
    static std::map<std::string, std::string> DecodeQueryParameters(std::string_view uri);
    static std::string ParseGoogleSheetUrl(std::string_view url);
    static std::string ParseGoogleSheetUrl(std::string_view docId, std::string_view sheetId);

    // Downloads the sheet's rows through the sheet proxy without blocking the frame; exactly one
    // of the callbacks (either may be empty) is called, unless the component goes first. The
    // first form takes the ids from the link.
    void DownLoadCsv(std::string_view url, bool skipFirstLine, OnComplete onComplete, OnError onError);
    void DownLoadCsv(std::string_view docId, std::string_view sheetId, bool skipFirstLine,
                     OnComplete onComplete, OnError onError);
    // The steps after the proxy's reply, shared by every download: the log lines, then the rows
    // (the first dropped when asked) or the error text. Never throws.
    static DownloadOutcome ReadDownload(const Engine::WebResult& reply, bool skipFirstLine);

    // Linear in the length of the text.
    static CsvRows ParseCSV(std::string_view text, bool skipFirstLine);
    // The same rows into `rows`, whose rows and cells are reused: a caller reading sheet after sheet
    // keeps the storage instead of freeing and allocating it again.
    static void ParseCSV(std::string_view text, bool skipFirstLine, CsvRows& rows);
    // Quotes dropped; inside quotes a line break becomes "<br>" and a comma "<c>"; "" becomes an apostrophe.
    static std::string CleanReturnInCsvTexts(std::string_view text);
    static std::string DecodeSpecialCharsFromCSV(std::string_view value);

private:
    Engine::Routine DownloadRoutine(std::string address, bool skipFirstLine, OnComplete onComplete,
                                    OnError onError);
};

} // namespace _TovikModules
