/*
 * Turns raw sheet cells into comparable text and numbers for the import templates in the header.
 * Header cells and enumeration names are reduced to one compact lower-case form, so spacing and
 * case do not matter when matching. The functions share no state.
 */
#include "tools/GoogleSheetUtility.h"

#include <cctype>

namespace _TovikModules {
namespace {

constexpr std::string_view WHITE = " \t\r\n\f\v";

std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(WHITE);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(WHITE) - first + 1);
}

// Surrounding white space and a leading plus sign allowed; the whole rest must be the number.
template <class Number> bool ParseNumber(std::string_view cell, Number& out) {
    std::string_view text = Trim(cell);
    // std::from_chars takes no leading plus, so it is dropped here; the second test keeps "+-5"
    // from then reading as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    if (text.empty()) {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Trailing text or overflow gives false, but "12abc" has already put 12 into out, so callers
    // must check the result.
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string GoogleSheetUtility::LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool GoogleSheetUtility::IsBlank(std::string_view cell) {
    return Trim(cell).empty();
}

std::string GoogleSheetUtility::NormalizeHeader(std::string_view header) {
    std::string text(header);
    size_t open = text.find('(');
    if (open != std::string::npos) {
        size_t close = text.find(')', open + 1);
        // Empty parentheses stay: "Speed (m)" becomes "speed", but "Speed()" becomes "speed()".
        if (close != std::string::npos && close > open + 1) {
            text.erase(open, close - open + 1);
        }
    }
    return CompactLower(text);
}

std::string GoogleSheetUtility::CompactLower(std::string_view text) {
    std::string compact;
    for (char c : text) {
        if (c != ' ') {
            compact += c;
        }
    }
    // Trim still matters for tabs and line breaks at the ends; inner ones remain.
    return LowerCase(Trim(compact));
}

std::string GoogleSheetUtility::ColumnName(size_t index) {
    std::string name;
    // Base 26 without a zero digit, hence the n - 1: index 27 gives n = 28, 'B', then n = 1, 'A',
    // so "AB".
    for (size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

bool GoogleSheetUtility::ParseFloat(std::string_view cell, double& out) {
    return ParseNumber(cell, out);
}

bool GoogleSheetUtility::ParseInteger(std::string_view cell, long long& out) {
    return ParseNumber(cell, out);
}

} // namespace _TovikModules
