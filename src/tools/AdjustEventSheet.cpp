/*
 * Downloads an event sheet as JSON rows and loads it into the analytics config. LoadData calls
 * DownloadCsvFromAuthUrl, which blocks the calling thread until the reply is in, and passes the
 * rows to the config only when there is at least one. Failures are logged and described in the
 * error text.
 */
#include "tools/AdjustEventSheet.h"

#include "data/JsonDotNetModule.h"
#include "engine/core/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "tools/VantelEditorHelper.h"

namespace _TovikModules {

std::optional<CsvRows> AdjustEventSheet::DownloadCsvFromAuthUrl(const std::string& url, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<CsvRows> {
        Engine::Debug::LogError(why);
        // The text is moved out only after it was logged, and a caller may pass null to do without
        // it.
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    const Engine::WebResult reply =
        Engine::WebClient::SendBlocking(VantelEditorHelper::GetWebRequestCsvFromAuthUrl(url));
    if (!reply.Succeeded()) {
        Engine::Debug::LogError("Download Error");
        Engine::Debug::LogError("Downloading: " + url);
        return fail("Error downloading: " + reply.error);
    }
    Engine::Debug::Log("Data downloaded:\n" + Engine::WebUtility::Excerpt(reply.text));
    try {
        // An empty result and a thrown exception are kept apart, so the error tells a reply
        // without data from one of the wrong shape.
        if (auto rows = Tovik::JsonDotNetModule().FromJson<CsvRows>(reply.text)) {
            return rows;
        }
        return fail("Unknown Error, null Data");
    } catch (const std::exception& e) {
        return fail(
            std::string(
                "Error downloading: the sheet proxy's reply is not a JSON array of arrays of strings (") +
            e.what() + ")");
    }
}

bool AdjustEventSheet::LoadData(AdjustAnalyticEventConfig& config, std::string& error) {
    // Downloaded first: the table in use is replaced only by rows that arrived.
    std::optional<CsvRows> rows = DownloadCsvFromAuthUrl(config.adjustEventConfigUrl, &error);
    if (!rows) {
        return false;
    }
    // A reply of [] downloads and parses well but holds no rows, so it is refused here and the
    // config keeps its table.
    if (rows->empty()) {
        error = "Unknown Error, no rows";
        Engine::Debug::LogError(error);
        return false;
    }
    config.LoadData(*rows);
    return true;
}

} // namespace _TovikModules
