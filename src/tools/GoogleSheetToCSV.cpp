/*
 * Turns a sheet's address into its CSV export address, downloads the rows, and separately parses
 * raw CSV text into rows. A download does not pass through the CSV parser: its reply is read as
 * JSON that already holds rows of cells. ParseCSV picks one of two parsers by the text's content.
 * ParseCleaned works on text whose quoted commas and line breaks were first swapped for markers,
 * and ParseDirect gets the same rows in one pass when no marker or backslash can be present. The
 * parsers share RowWriter, which reuses the caller's strings.
 */
#include "tools/GoogleSheetToCSV.h"

#include "data/JsonDotNetModule.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/net/WebClient.h"
#include "engine/core/WebUtility.h"
#include "tools/VantelEditorHelper.h"

#include <algorithm>
#include <cstring>

namespace _TovikModules {
namespace {

// The constant exists for its initializer, which declares the setting during static
// initialization, ahead of ParseGoogleSheetUrl reading it.
const bool s_Rules = Engine::BuildSettings::Declare(GoogleSheetToCSV::SERVICE_URL_SETTING,
                                                    Engine::SettingRule::HttpAddress().Required());

// Empty pieces are dropped: "a&&b" split at "&" gives "a" and "b". Pieces are appended without
// clearing `parts`, and they are views into `text`, which must outlive them.
void SplitInto(std::string_view text, std::string_view separators, std::vector<std::string_view>& parts) {
    size_t start = 0;
    // The index runs one past the last character so that the final piece is closed like the
    // others.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start) {
                parts.push_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
}

// Character classes of the reader's scans.
enum : unsigned char { PLAIN = 0, COMMA = 1, LINE_END = 2, SPECIAL = 3, QUOTE = 4 };

// Lookup tables indexed by byte, with anything not set below left as PLAIN. The casts to unsigned
// char are needed wherever they are indexed, since a plain char may be negative. A scan loop stops
// at the first byte that is not PLAIN.
struct Classes {
    // Of the cleaned text: what ends a cell or a line, and what a cell needs decoding for.
    unsigned char cleaned[256] = {};
    // Inside quotes of the raw text: what the cleaning step changes.
    unsigned char quoted[256] = {};
    // Of the raw text in one pass: outside quotes, and inside.
    unsigned char rawOutside[256] = {};
    unsigned char rawInside[256] = {};
    constexpr Classes() {
        rawOutside[static_cast<unsigned char>(',')] = COMMA;
        rawOutside[static_cast<unsigned char>('\n')] = LINE_END;
        rawOutside[static_cast<unsigned char>('\r')] = LINE_END;
        rawOutside[static_cast<unsigned char>('"')] = QUOTE;
        // A comma is deliberately absent from this table: inside quotes it is ordinary cell text.
        rawInside[static_cast<unsigned char>('\n')] = LINE_END;
        rawInside[static_cast<unsigned char>('\r')] = LINE_END;
        rawInside[static_cast<unsigned char>('"')] = QUOTE;
        cleaned[static_cast<unsigned char>(',')] = COMMA;
        cleaned[static_cast<unsigned char>('\n')] = LINE_END;
        cleaned[static_cast<unsigned char>('\r')] = LINE_END;
        cleaned[static_cast<unsigned char>('<')] = SPECIAL;
        cleaned[static_cast<unsigned char>('\\')] = SPECIAL;
        cleaned[static_cast<unsigned char>('"')] = SPECIAL;
        quoted[static_cast<unsigned char>(',')] = COMMA;
        quoted[static_cast<unsigned char>('\n')] = LINE_END;
        quoted[static_cast<unsigned char>('\r')] = LINE_END;
        quoted[static_cast<unsigned char>('"')] = QUOTE;
    }
};
constexpr Classes CLASSES;

// The markers back to what they stand for, in one pass: "<br>" and "<c>" cannot overlap, and a line
// feed put in for one cannot complete the other, so this equals replacing all of one, then the other.
void AppendUnmarked(std::string& out, std::string_view value) {
    // `plain` marks the start of text not yet copied. For "a<br>b<c>d" the steps append "a", a
    // line feed, "b", a comma, and finally "d" after the loop. A '<' that starts no marker is
    // stepped over and copied with the text around it.
    size_t plain = 0;
    for (size_t i = value.find('<'); i != std::string_view::npos; i = value.find('<', i)) {
        if (value.compare(i, 4, "<br>") == 0) {
            out.append(value, plain, i - plain);
            out += '\n';
            i += 4;
            plain = i;
        } else if (value.compare(i, 3, "<c>") == 0) {
            out.append(value, plain, i - plain);
            out += ',';
            i += 3;
            plain = i;
        } else {
            ++i;
        }
    }
    out.append(value, plain, std::string_view::npos);
}

// Appends to `out` the value without its outer double quotes and without any backslash, then with
// its markers decoded. Backslashes go first, so a marker that one of them splits is still
// recognized. A value that is empty or only quotes appends nothing.
void DecodeInto(std::string& out, std::string_view value) {
    size_t first = value.find_first_not_of('"');
    if (first == std::string_view::npos) {
        return;
    }
    value = value.substr(first, value.find_last_not_of('"') - first + 1);
    // Without a backslash the value can be decoded in place, sparing the temporary copy.
    if (value.find('\\') == std::string_view::npos) {
        AppendUnmarked(out, value);
        return;
    }
    std::string bare;
    bare.reserve(value.size());
    for (char c : value) {
        if (c != '\\') {
            bare += c;
        }
    }
    AppendUnmarked(out, bare);
}

} // namespace

// Takes what lies between the first start marker and the last end marker. The result is empty when
// either is missing or the last end marker comes before the id would start.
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

// Nothing means the parameter is absent, which differs from present but empty. The callers here
// treat both as an empty id.
std::optional<std::string> GoogleSheetToCSV::GetSheetId(std::string_view url) {
    std::string address(url);
    // DecodeQueryParameters stops at '#', so parameters that stand only in the fragment would not
    // be found. As a '?', the mark starts the query instead.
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

// Splits the query into names and values, kept as written with percent escapes left alone. Without
// a '?' the map is empty.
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
        // Values may hold equals signs: "a=b=c" splits into a, b, c and is joined again as "b=c".
        // A name alone gets an empty value.
        for (size_t i = 1; i < parts.size(); ++i) {
            if (i > 1) {
                value += '=';
            }
            value.append(parts[i]);
        }
        // A repeated name keeps all its values in order, joined by commas: "a=1&a=2" gives "1,2".
        auto [it, inserted] = result.try_emplace(std::string(parts[0]), value);
        if (!inserted) {
            it->second += ',';
            it->second += value;
        }
    }
    return result;
}

std::string GoogleSheetToCSV::ParseGoogleSheetUrl(std::string_view url) {
    // The temporary strings live until the call returns, and the other overload copies them into
    // its address, so passing them as views is sound.
    return ParseGoogleSheetUrl(GetDocId(url), GetSheetId(url).value_or(std::string()));
}

std::string GoogleSheetToCSV::ParseGoogleSheetUrl(std::string_view docId, std::string_view sheetId) {
    std::string address = Engine::BuildSettings::Get(SERVICE_URL_SETTING);
    address.append(StartDocIdSearch);
    address.append(docId);
    address.append("/export?format=csv");
    // An empty sheet id leaves the parameter out altogether instead of sending it without a value.
    if (!sheetId.empty()) {
        address.append("&gid=");
        address.append(sheetId);
    }
    return address;
}

void GoogleSheetToCSV::DownLoadCsv(std::string_view url, bool skipFirstLine, OnComplete onComplete,
                                   OnError onError) {
    DownLoadCsv(GetDocId(url), GetSheetId(url).value_or(std::string()), skipFirstLine, std::move(onComplete),
                std::move(onError));
}

void GoogleSheetToCSV::DownLoadCsv(std::string_view docId, std::string_view sheetId, bool skipFirstLine,
                                   OnComplete onComplete, OnError onError) {
    // The address is built before the coroutine starts, because the views passed in may not
    // outlive this call.
    std::string address = ParseGoogleSheetUrl(docId, sheetId);
    Engine::Debug::Log("DownloadCSV: " + address);
    StartCoroutine(
        DownloadRoutine(std::move(address), skipFirstLine, std::move(onComplete), std::move(onError)));
}

// Parameters are taken by value so that they live in the coroutine's frame across the suspension
// at co_await; references to the caller's strings could dangle by then. At most one callback runs,
// and an empty one is skipped.
Engine::Routine GoogleSheetToCSV::DownloadRoutine(std::string address, bool skipFirstLine,
                                                  OnComplete onComplete, OnError onError) {
    const Engine::WebRequest request = VantelEditorHelper::GetWebRequestCsvFromAuthUrl(address);
    const Engine::WebResult reply = co_await Engine::WebClient::Fetch(request);
    DownloadOutcome outcome = ReadDownload(reply, skipFirstLine);
    if (outcome.rows) {
        if (onComplete) {
            onComplete(std::move(*outcome.rows));
        }
    } else if (onError) {
        onError(outcome.error);
    }
}

// Maps a reply to either rows or an error text. Three failures end without rows: an unsuccessful
// request, JSON that yields no value, and JSON of the wrong shape, which arrives as an exception.
// Each is logged once.
GoogleSheetToCSV::DownloadOutcome GoogleSheetToCSV::ReadDownload(const Engine::WebResult& reply,
                                                                 bool skipFirstLine) {
    DownloadOutcome outcome;
    if (!reply.Succeeded()) {
        outcome.error = "Error downloading: " + reply.error;
        Engine::Debug::LogError(outcome.error);
        return outcome;
    }
    Engine::Debug::Log("csvContent: " + Engine::WebUtility::Excerpt(reply.text));
    try {
        outcome.rows = Tovik::JsonDotNetModule().FromJson<CsvRows>(reply.text);
        if (!outcome.rows) {
            outcome.error = "Unknown Error, null Data";
        }
    } catch (const std::exception& e) {
        outcome.rows.reset();
        outcome.error =
            std::string("Error downloading: the sheet proxy's reply is not a JSON array of arrays of "
                        "strings (") +
            e.what() + ")";
    }
    if (!outcome.rows) {
        Engine::Debug::LogError(outcome.error);
        return outcome;
    }
    // Erasing the first element of an empty vector is undefined, hence the check.
    if (skipFirstLine && !outcome.rows->empty()) {
        outcome.rows->erase(outcome.rows->begin());
    }
    return outcome;
}

// Replaces what would confuse a plain split at commas and line ends. Inside quotes a comma becomes
// "<c>" and a line break "<br>", enclosing quotes vanish, and a doubled quote becomes an
// apostrophe. So a cell quoted as "x,y" comes out as x<c>y, and DecodeInto later restores the
// comma.
std::string GoogleSheetToCSV::CleanReturnInCsvTexts(std::string_view text) {
    std::string out;
    // Markers are longer than what they replace, so an eighth is added; text with more of them
    // only costs a reallocation.
    out.reserve(text.size() + text.size() / 8);
    const char* p = text.data();
    const char* const end = p + text.size();
    bool inQuotes = false;
    while (p != end) {
        // Copy the run up to the next character the cleaning changes.
        const char* run = p;
        // Outside quotes only a double quote changes anything, so memchr can skip straight to the
        // next one.
        if (!inQuotes) {
            const void* quote = std::memchr(p, '"', static_cast<size_t>(end - p));
            p = quote != nullptr ? static_cast<const char*>(quote) : end;
        } else {
            while (p != end && CLASSES.quoted[static_cast<unsigned char>(*p)] == PLAIN) {
                ++p;
            }
        }
        out.append(run, static_cast<size_t>(p - run));
        if (p == end) {
            break;
        }
        const char c = *p++;
        if (c == '"') {
            // The pair is tested before the toggle; otherwise a doubled quote would close the
            // quoted part and open it again, losing the character.
            if (p != end && *p == '"') {
                out += '\'';
                ++p;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == '\n') {
            out += "<br>";
        } else if (c == '\r') {
            // A CR LF pair inside quotes is one line break; kept as is, its CR would cut the row.
            if (p != end && *p == '\n') {
                out += "<br>";
                ++p;
            } else {
                out += '\r';
            }
        } else {
            out += "<c>";
        }
    }
    return out;
}

std::string GoogleSheetToCSV::DecodeSpecialCharsFromCSV(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    DecodeInto(out, value);
    return out;
}

namespace {

// Rows and cells of the caller's container, reused in order; whatever is left over is dropped at the end.
class RowWriter {
public:
    explicit RowWriter(CsvRows& rows) : m_Rows(rows) {}
    // Rows beyond those written, left from the container's earlier use, disappear here, so the
    // container is complete only once the writer is destroyed.
    ~RowWriter() { m_Rows.resize(m_RowCount); }

    // The returned reference holds only until the next StartRow, since growing the container can
    // move its rows.
    std::vector<std::string>& StartRow() {
        if (m_RowCount == m_Rows.size()) {
            m_Rows.emplace_back();
        }
        m_CellCount = 0;
        return m_Rows[m_RowCount++];
    }
    // Clearing a reused cell keeps its memory, which is the gain of reuse. Adding a cell can move
    // the earlier ones, so a pointer to a previous cell must not be kept.
    std::string& NextCell(std::vector<std::string>& row) {
        if (m_CellCount == row.size()) {
            ++m_CellCount;
            return row.emplace_back();
        }
        std::string& cell = row[m_CellCount++];
        cell.clear();
        return cell;
    }
    // Ends the row with at most `limit` cells.
    void EndRow(std::vector<std::string>& row, size_t limit) { row.resize(std::min(m_CellCount, limit)); }
    size_t CellCount() const { return m_CellCount; }
    // Only the count goes back, so the next StartRow overwrites the dropped row in place.
    void DropRow() { --m_RowCount; }

private:
    CsvRows& m_Rows;
    size_t m_RowCount = 0;
    size_t m_CellCount = 0;
};

constexpr size_t NO_LIMIT = static_cast<size_t>(-1);

// One pass over the raw text, for text without '<' or '\\': then the markers the cleaning step would put
// in decode straight back, and the cells can be built as the quotes are read. Lines still end where the
// cleaned text's lines would: dropped quotes can bring a CR and an LF together into one separator.
void ParseDirect(std::string_view text, bool skipFirstLine, CsvRows& rows) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Only a container that has never held memory is sized in advance. Line feeds are an estimate
    // of the rows: quoted ones overcount, and lone CRs are missed.
    if (rows.capacity() == 0) {
        size_t lineFeeds = 0;
        for (const char* f = p;
             (f = static_cast<const char*>(std::memchr(f, '\n', static_cast<size_t>(end - f)))) != nullptr;
             ++f) {
            ++lineFeeds;
        }
        rows.reserve(lineFeeds + 1);
    }
    RowWriter writer(rows);
    size_t columnCount = 0;
    bool firstLine = true;
    // Kept outside the row loop because a lone CR inside quotes ends the row while the quoted part
    // goes on into the next one.
    bool inQuotes = false;
    for (;;) {
        std::vector<std::string>& row = writer.StartRow();
        if (!firstLine) {
            row.reserve(columnCount);
        }
        // Every row starts with one cell, so an empty line gives a row with a single empty cell,
        // and so does the end of the text after a final line break.
        std::string* cell = &writer.NextCell(row);
        // Zero means that the text ran out; otherwise this holds the character that ended the
        // line.
        char lineEnd = 0;
        while (p != end) {
            const unsigned char* table = inQuotes ? CLASSES.rawInside : CLASSES.rawOutside;
            const char* run = p;
            while (p != end && table[static_cast<unsigned char>(*p)] == PLAIN) {
                ++p;
            }
            cell->append(run, static_cast<size_t>(p - run));
            if (p == end) {
                break;
            }
            const char c = *p++;
            if (c == '"') {
                if (p != end && *p == '"') {
                    *cell += '\'';
                    ++p;
                } else {
                    inQuotes = !inQuotes;
                    if (inQuotes) {
                        // One allocation for the quoted part, however many breaks it holds.
                        const void* close = std::memchr(p, '"', static_cast<size_t>(end - p));
                        const char* stop = close != nullptr ? static_cast<const char*>(close) : end;
                        cell->reserve(cell->size() + static_cast<size_t>(stop - p));
                    }
                }
            } else if (c == ',') {
                // A comma reaches this branch only outside quotes, where its table marks it.
                // `cell` must be replaced here because NextCell may have moved the old one.
                cell = &writer.NextCell(row);
            } else if (!inQuotes) {
                lineEnd = c;
                break;
            } else if (c == '\n') {
                *cell += '\n';
            } else if (p != end && *p == '\n') {
                *cell += '\n';
                ++p;
            } else {
                // A lone CR inside quotes stays in the cleaned text and cuts the line there.
                lineEnd = '\r';
                break;
            }
        }
        // The first line sets the column count even when it is then dropped. Later rows are cut to
        // it but never padded: under "a,b", the line "1,2,3" keeps 1 and 2, and the line "1" stays
        // a single cell.
        if (firstLine) {
            columnCount = writer.CellCount();
            writer.EndRow(row, NO_LIMIT);
            if (skipFirstLine) {
                writer.DropRow();
            }
        } else {
            writer.EndRow(row, columnCount);
        }
        firstLine = false;
        if (lineEnd == 0) {
            break;
        }
        // Is the next character of the cleaned text the other half of a CR LF or LF CR pair?
        const char* q = p;
        bool quoted = inQuotes;
        // Looks past lone quotes, which cleaning would remove, while tracking the quote state. A
        // doubled quote stops the scan because it would leave an apostrophe between the two line
        // ends.
        while (q != end && *q == '"' && !(q + 1 != end && q[1] == '"')) {
            quoted = !quoted;
            ++q;
        }
        if (q != end) {
            char next = *q;
            // Such a break would be cleaned to "<br>", so '<' stands in for it and cannot pair
            // with the line end.
            if (quoted && (next == '\n' || (next == '\r' && q + 1 != end && q[1] == '\n'))) {
                next = '<';
            }
            // Take a quoted cell holding a and a CR, whose closing quote is followed by LF:
            // without the quote, CR and LF touch and count as one separator. When nothing pairs,
            // `p` stays put and the next row reads those quotes itself.
            if ((lineEnd == '\r' && next == '\n') || (lineEnd == '\n' && next == '\r')) {
                p = q + 1;
                inQuotes = quoted;
            }
        }
    }
}

// After cleaning no double quote is left, so a cell ends at every comma and a line at CR LF, LF CR, LF
// or CR, tried in that order.
void ParseCleaned(const std::string& cleaned, bool skipFirstLine, CsvRows& rows) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cleaned.data());
    const unsigned char* const end = p + cleaned.size();

    RowWriter writer(rows);
    size_t columnCount = 0;
    bool firstLine = true;
    // Cells are noted as views into `cleaned` first, so that the column limit is known before any
    // string is written. `special` marks those that need DecodeInto; the others are copied as they
    // are.
    struct Cell {
        const unsigned char* start;
        size_t size;
        bool special;
    };
    std::vector<Cell> cells;
    for (;;) {
        cells.clear();
        const unsigned char* cellStart = p;
        bool special = false;
        for (; p != end; ++p) {
            const unsigned char kind = CLASSES.cleaned[*p];
            if (kind == PLAIN) {
                continue;
            }
            if (kind == SPECIAL) {
                special = true;
                continue;
            }
            cells.push_back({cellStart, static_cast<size_t>(p - cellStart), special});
            if (kind == LINE_END) {
                break;
            }
            cellStart = p + 1;
            special = false;
        }
        // A line end leaves the loop with its cell already stored and `p` on that character. Only
        // running out of text leaves the last cell to be added here.
        if (p == end) {
            cells.push_back({cellStart, static_cast<size_t>(p - cellStart), special});
        }
        if (firstLine) {
            columnCount = cells.size();
        }
        // A skipped first line has still set the column count above.
        if (!firstLine || !skipFirstLine) {
            auto& row = writer.StartRow();
            const size_t kept = std::min(cells.size(), columnCount);
            for (size_t i = 0; i < kept; ++i) {
                std::string& out = writer.NextCell(row);
                std::string_view cell(reinterpret_cast<const char*>(cells[i].start), cells[i].size);
                if (cells[i].special) {
                    DecodeInto(out, cell);
                } else {
                    out.assign(cell);
                }
            }
            writer.EndRow(row, kept);
        }
        firstLine = false;
        if (p == end) {
            break;
        }
        const unsigned char c = *p++;
        // CR LF and LF CR count as one separator, but two LFs are two, with a row of one empty
        // cell between them.
        if (p != end && ((c == '\r' && *p == '\n') || (c == '\n' && *p == '\r'))) {
            ++p;
        }
    }
}

} // namespace

CsvRows GoogleSheetToCSV::ParseCSV(std::string_view text, bool skipFirstLine) {
    CsvRows rows;
    ParseCSV(text, skipFirstLine, rows);
    return rows;
}

// Whatever `rows` held is overwritten, with its memory reused. `text` must not view strings inside
// `rows`, because they change while it is being read.
void GoogleSheetToCSV::ParseCSV(std::string_view text, bool skipFirstLine, CsvRows& rows) {
    // A '<' in the text may begin a literal marker that decoding would convert, and a backslash
    // would be removed. Either one needs the two-step route; without them both routes give the
    // same rows.
    if (text.find('<') == std::string_view::npos && text.find('\\') == std::string_view::npos) {
        ParseDirect(text, skipFirstLine, rows);
    } else {
        ParseCleaned(CleanReturnInCsvTexts(text), skipFirstLine, rows);
    }
}

} // namespace _TovikModules
