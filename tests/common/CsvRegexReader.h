/*
 * Parse runs the text through Clean, splits it into lines and cells, and passes each kept cell
 * through Decode. Clean replaces commas and line breaks inside quotes with the placeholders <c>
 * and <br>, so they cannot be taken for separators, and Decode turns them back. The two
 * expressions are compiled once per reader and do not change afterwards, so one reader can parse
 * many texts.
 */
#pragma once
// The reference CSV reader: every step written literally, lines and cells split with the two
// regular expressions of the sheet reader. Slow on purpose; tests, fuzz targets and the
// benchmark hold the linear reader against it.
#include "tools/GoogleSheetToCSV.h"

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

class CsvRegexReader {
public:
    CsvRegexReader()
        : m_Split(std::string(_TovikModules::GoogleSheetToCSV::SPLIT_RE)),
          m_LineSplit(std::string(_TovikModules::GoogleSheetToCSV::LINE_SPLIT_RE)) {}

    _TovikModules::CsvRows Parse(std::string_view text, bool skipFirstLine) const {
        std::vector<std::string> lines = Split(Clean(std::string(text)), m_LineSplit);
        _TovikModules::CsvRows rows;
        // The first line sets the width even when it is skipped as a row: longer rows are cut to
        // it, shorter ones stay short. Split returns at least one piece, so lines[0] exists even
        // for empty text.
        size_t columns = Split(lines[0], m_Split).size();
        for (size_t i = skipFirstLine ? 1 : 0; i < lines.size(); ++i) {
            std::vector<std::string> cells = Split(lines[i], m_Split);
            std::vector<std::string> row;
            for (size_t c = 0; c < cells.size() && c < columns; ++c) {
                row.push_back(Decode(cells[c]));
            }
            rows.push_back(row);
        }
        return rows;
    }

    static std::string Clean(std::string text) {
        // Must come before the scan, or doubled quotes would be read as the end and start of a
        // quoted part: say ""hi"" becomes say 'hi'.
        text = Replace(text, "\"\"", "'");
        if (text.find('"') == std::string::npos) {
            return text;
        }
        std::string out;
        bool inQuotes = false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                // The quote itself falls through to no output, as it only switches the state:
                // "a,b",c comes out as a<c>b,c.
                inQuotes = !inQuotes;
            } else if (inQuotes && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                // Both characters of a Windows line break become one placeholder, hence the extra
                // step of i.
                out += "<br>";
                ++i;
            } else if (inQuotes && c == '\n') {
                out += "<br>";
            } else if (inQuotes && c == ',') {
                out += "<c>";
            } else {
                out += c;
            }
        }
        return out;
    }

    static std::string Decode(std::string value) {
        while (!value.empty() && value.front() == '"') {
            value.erase(0, 1);
        }
        while (!value.empty() && value.back() == '"') {
            value.pop_back();
        }
        // Backslashes go before the placeholders are restored. A literal <br> or <c> in the source
        // text is converted as well.
        value = Replace(value, "\\", "");
        value = Replace(value, "<br>", "\n");
        return Replace(value, "<c>", ",");
    }

private:
    // Split as the platform's regex split does: pieces between matches, empty ones kept, and
    // the whole text when nothing matches.
    static std::vector<std::string> Split(const std::string& text, const std::regex& re) {
        std::vector<std::string> parts;
        auto begin = text.cbegin();
        std::smatch m;
        // The expression must not match empty text, or begin would stop advancing. Splitting
        // "a,b," at commas gives "a", "b" and "".
        while (std::regex_search(begin, text.cend(), m, re)) {
            parts.emplace_back(begin, m[0].first);
            begin = m[0].second;
        }
        parts.emplace_back(begin, text.cend());
        return parts;
    }

    static std::string Replace(const std::string& text, const std::string& from, const std::string& to) {
        std::string out;
        size_t last = 0;
        // The search resumes after the match in the source, so inserted text is not scanned again;
        // from must not be empty.
        for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, last)) {
            out += text.substr(last, pos - last) + to;
            last = pos + from.size();
        }
        return out + text.substr(last);
    }

    std::regex m_Split;
    std::regex m_LineSplit;
};

} // namespace TestSupport
