#include "tools/GoogleSheetToCSV.h"

#include "engine/BuildSettings.h"

#include <cstring>

namespace _TovikModules {
namespace {

// Every non-overlapping occurrence of `from`, left to right, as the platform's string replace does.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    size_t pos = text.find(from);
    if (pos == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    size_t last = 0;
    while (pos != std::string::npos) {
        out.append(text, last, pos - last);
        out.append(to);
        last = pos + from.size();
        pos = text.find(from, last);
    }
    out.append(text, last, std::string::npos);
    text.swap(out);
}

void SplitInto(std::string_view text, std::string_view separators, std::vector<std::string_view>& parts) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start) {
                parts.push_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
}

// Cells of the cleaned text need decoding only when they hold one of these.
bool NeedsDecoding(std::string_view cell) {
    for (char c : cell) {
        if (c == '"' || c == '\\' || c == '<') {
            return true;
        }
    }
    return false;
}

} // namespace

std::string GoogleSheetToCSV::GetDocId(std::string_view url) {
    size_t found = url.find(StartDocIdSearch);
    if (found == std::string_view::npos) {
        return {};
    }
    size_t start = found + StartDocIdSearch.size();
    size_t end = url.rfind(EndDocIdSearch);
    if (end == std::string_view::npos || end < start) {
        return {};
    }
    return std::string(url.substr(start, end - start));
}

std::optional<std::string> GoogleSheetToCSV::GetSheetId(std::string_view url) {
    std::string address(url);
    for (char& c : address) {
        if (c == '#') {
            c = '?';
        }
    }
    auto params = DecodeQueryParameters(address);
    auto it = params.find(std::string(SpreadSheetId));
    if (it == params.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::map<std::string, std::string> GoogleSheetToCSV::DecodeQueryParameters(std::string_view uri) {
    std::map<std::string, std::string> result;
    size_t q = uri.find('?');
    if (q == std::string_view::npos) {
        return result;
    }
    std::string_view query = uri.substr(q);
    query = query.substr(0, query.find('#'));
    while (!query.empty() && query.front() == '?') {
        query.remove_prefix(1);
    }
    std::vector<std::string_view> segments;
    SplitInto(query, "&;", segments);
    std::vector<std::string_view> parts;
    for (std::string_view segment : segments) {
        parts.clear();
        SplitInto(segment, "=", parts);
        // A segment of equals signs alone has no name.
        if (parts.empty()) {
            continue;
        }
        std::string value;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (i > 1) {
                value += '=';
            }
            value.append(parts[i]);
        }
        auto [it, inserted] = result.try_emplace(std::string(parts[0]), value);
        if (!inserted) {
            it->second += ',';
            it->second += value;
        }
    }
    return result;
}

std::string GoogleSheetToCSV::ParseGoogleSheetUrl(std::string_view url) {
    return ParseGoogleSheetUrl(GetDocId(url), GetSheetId(url).value_or(std::string()));
}

std::string GoogleSheetToCSV::ParseGoogleSheetUrl(std::string_view docId, std::string_view sheetId) {
    std::string address = Engine::BuildSettings::Get(SERVICE_URL_SETTING);
    address.append(StartDocIdSearch);
    address.append(docId);
    address.append("/export?format=csv");
    if (!sheetId.empty()) {
        address.append("&gid=");
        address.append(sheetId);
    }
    return address;
}

std::string GoogleSheetToCSV::CleanReturnInCsvTexts(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool inQuotes = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
                out += '\'';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            continue;
        }
        if (inQuotes) {
            if (c == '\n') {
                out += "<br>";
                continue;
            }
            // A CR LF pair inside quotes is one line break; kept as is, its CR would cut the row.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
                out += "<br>";
                ++i;
                continue;
            }
            if (c == ',') {
                out += "<c>";
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string GoogleSheetToCSV::DecodeSpecialCharsFromCSV(std::string_view value) {
    size_t first = value.find_first_not_of(TRIM_CHARS);
    if (first == std::string_view::npos) {
        return {};
    }
    value = value.substr(first, value.find_last_not_of(TRIM_CHARS) - first + 1);
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c != '\\') {
            out += c;
        }
    }
    ReplaceAll(out, "<br>", "\n");
    ReplaceAll(out, "<c>", ",");
    return out;
}

CsvRows GoogleSheetToCSV::ParseCSV(std::string_view text, bool skipFirstLine) {
    // After cleaning no double quote is left, so a cell ends at every comma and a line at CR LF,
    // LF CR, LF or CR, tried in that order.
    const std::string cleaned = CleanReturnInCsvTexts(text);
    const char* p = cleaned.data();
    const char* const end = p + cleaned.size();

    CsvRows rows;
    size_t columnCount = 0;
    bool firstLine = true;
    std::vector<std::string_view> cells;
    for (;;) {
        const char* lineEnd = p;
        while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r') {
            ++lineEnd;
        }
        cells.clear();
        const char* cellStart = p;
        for (;;) {
            const void* comma = std::memchr(cellStart, ',', static_cast<size_t>(lineEnd - cellStart));
            if (comma == nullptr) {
                cells.emplace_back(cellStart, static_cast<size_t>(lineEnd - cellStart));
                break;
            }
            const char* c = static_cast<const char*>(comma);
            cells.emplace_back(cellStart, static_cast<size_t>(c - cellStart));
            cellStart = c + 1;
        }
        if (firstLine) {
            columnCount = cells.size();
        }
        if (!firstLine || !skipFirstLine) {
            auto& row = rows.emplace_back();
            size_t kept = std::min(cells.size(), columnCount);
            row.reserve(kept);
            for (size_t i = 0; i < kept; ++i) {
                if (NeedsDecoding(cells[i])) {
                    row.push_back(DecodeSpecialCharsFromCSV(cells[i]));
                } else {
                    row.emplace_back(cells[i]);
                }
            }
        }
        firstLine = false;
        if (lineEnd == end) {
            break;
        }
        char c = *lineEnd;
        p = lineEnd + 1;
        if (p != end && ((c == '\r' && *p == '\n') || (c == '\n' && *p == '\r'))) {
            ++p;
        }
    }
    return rows;
}

} // namespace _TovikModules
