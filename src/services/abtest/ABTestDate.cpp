/*
 * Reads the number at the end of a test name and decides by date which tests' actions take effect.
 * IsOverrideResult works out an override date, -1 for none, and IsApplyResult and IsApplyUpdate
 * take that date as input.
 */
#include "services/abtest/ABTestDate.h"

#include <cctype>
#include <charconv>

namespace Tovik {

// "ads_0512" gives 512. A name with no digits at its end, or with a number too large for int,
// gives nullopt.
std::optional<int> ABTestDate::TrailingNumber(std::string_view name) {
    size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1]))) {
        --start;
    }
    if (start == name.size()) {
        return std::nullopt;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(name.data() + start, name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return value;
}

// Entries dated before this test are passed over, and the first remaining one that applies wins in
// the table's order. An empty rule applies unconditionally; a rule that returns true exempts this
// date and version, and the search goes on.
bool ABTestDate::IsOverrideResult(const ABOverrideTable& dictOverrideDate, int& overrideDate) const {
    for (const auto& [dateKey, rule] : dictOverrideDate) {
        if (dateKey < date) {
            continue;
        }
        if (!rule || !rule(date, version)) {
            overrideDate = dateKey;
            return true;
        }
    }
    overrideDate = -1;
    return false;
}

// An override covers tests up to and including its date; otherwise only tests older than the
// current one count.
bool ABTestDate::IsApplyResult(const ABTestDate& curTest, int overrideDate) const {
    if (overrideDate >= 0 && overrideDate >= date) {
        return true;
    }
    return date < curTest.date;
}

// With no override the date is -1, so any date read from a name passes.
bool ABTestDate::IsApplyUpdate(int overrideDate) const {
    return date >= overrideDate;
}

} // namespace Tovik
