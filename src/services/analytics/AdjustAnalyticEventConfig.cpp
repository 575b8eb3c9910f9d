#include "services/analytics/AdjustAnalyticEventConfig.h"

#include "data/JsonDotNetModule.h"
#include "engine/core/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/net/WebUtility.h"
#include "tools/VantelEditorHelper.h"

#include <algorithm>

namespace {

std::string Trimmed(const std::string& text) {
    constexpr std::string_view white = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(white);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(white) - first + 1);
}

std::string CellAt(const std::vector<std::string>& row, long column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size()) {
        return {};
    }
    return Trimmed(row[static_cast<size_t>(column)]);
}

} // namespace

void AdjustAnalyticEventConfig::LoadData(const _TovikModules::CsvRows& rows) {
    listData.clear();
    if (rows.empty()) {
        return;
    }
    const auto& header = rows[0];
    auto columnOf = [&](const std::string& title) -> long {
        auto it = std::find(header.begin(), header.end(), title);
        return it == header.end() ? -1 : static_cast<long>(it - header.begin());
    };
    const long android = columnOf(gameNameAndroid);
    const long ios = columnOf(gameNameIos);
    for (size_t i = 1; i < rows.size(); ++i) {
        std::string name = CellAt(rows[i], 0);
        if (name.empty()) {
            continue;
        }
        listData.push_back({name, CellAt(rows[i], android), CellAt(rows[i], ios)});
    }
}

std::optional<_TovikModules::CsvRows>
AdjustAnalyticEventConfig::DownloadCsvFromAuthUrl(const std::string& url, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<_TovikModules::CsvRows> {
        Engine::Debug::LogError(why);
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    const Engine::WebResult reply =
        Engine::WebClient::SendBlocking(_TovikModules::VantelEditorHelper::GetWebRequestCsvFromAuthUrl(url));
    if (!reply.Succeeded()) {
        Engine::Debug::LogError("Download Error");
        Engine::Debug::LogError("Downloading: " + url);
        return fail("Error downloading: " + reply.error);
    }
    Engine::Debug::Log("Data downloaded:\n" + Engine::WebUtility::Excerpt(reply.text));
    try {
        if (auto rows = Tovik::JsonDotNetModule().FromJson<_TovikModules::CsvRows>(reply.text)) {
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

bool AdjustAnalyticEventConfig::LoadData() {
    std::string error;
    return LoadData(error);
}

bool AdjustAnalyticEventConfig::LoadData(std::string& error) {
    // Downloaded first: the table in use is replaced only by rows that arrived.
    std::optional<_TovikModules::CsvRows> rows = DownloadCsvFromAuthUrl(adjustEventConfigUrl, &error);
    if (!rows) {
        return false;
    }
    if (rows->empty()) {
        error = "Unknown Error, no rows";
        Engine::Debug::LogError(error);
        return false;
    }
    LoadData(*rows);
    return true;
}

std::map<std::string, std::string> AdjustAnalyticEventConfig::GetDictEvent() const {
    std::map<std::string, std::string> events;
    for (const Param& p : listData) {
        if (!p.gameEvent.empty() && !p.adjustAndroidEventId.empty()) {
            events[p.gameEvent] = p.adjustAndroidEventId;
        }
    }
    return events;
}
