/*
 * Turns a sheet, given as rows of text cells, into a list of event entries and then into a lookup
 * from event name to Android identifier. LoadData finds the identifier columns by their header
 * titles, so gameNameAndroid and gameNameIos must be set before it runs. GetDictEvent builds a new
 * map from whatever listData holds at that moment.
 */
#include "services/analytics/AdjustAnalyticEventConfig.h"

#include <algorithm>

namespace {

std::string Trimmed(const std::string& text) {
    constexpr std::string_view white = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(white);
    if (first == std::string::npos) {
        return {};
    }
    // For "\tab " first is 1 and the last kept character is at 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(first, text.find_last_not_of(white) - first + 1);
}

// A column of -1 (title not found) or one beyond a short row gives an empty cell.
std::string CellAt(const std::vector<std::string>& row, long column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size()) {
        return {};
    }
    return Trimmed(row[static_cast<size_t>(column)]);
}

} // namespace

void AdjustAnalyticEventConfig::LoadData(const std::vector<std::vector<std::string>>& rows) {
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

std::map<std::string, std::string> AdjustAnalyticEventConfig::GetDictEvent() const {
    std::map<std::string, std::string> events;
    for (const Param& p : listData) {
        if (!p.gameEvent.empty() && !p.adjustAndroidEventId.empty()) {
            events[p.gameEvent] = p.adjustAndroidEventId;
        }
    }
    return events;
}
