#pragma once
// A configured test placed on the time line by the number its name ends in, with the version
// of the user's variant for the test being applied. Plain value; main thread only.
#include "services/abtest/ABTestConfig.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace Tovik {

// A rule of the override table: (test date, variant version) -> whether the user keeps the variant.
using ABOverrideRule = std::function<bool(int, int)>;
// Walked from the latest date to the earliest.
using ABOverrideTable = std::map<int, ABOverrideRule, std::greater<int>>;

struct ABTestDate {
    const ABTestConfig* config = nullptr;
    int date = 0;
    int version = 0;

    // The number a name ends in (a test's date, a variant's version): the digits after the last
    // non-digit. Nothing when the name ends in no digit or the number does not fit an int.
    static std::optional<int> TrailingNumber(std::string_view name);

    // The first table date at or after this test's whose rule is missing or refuses this test's
    // version; -1 when there is none.
    bool IsOverrideResult(const ABOverrideTable& dictOverrideDate, int& overrideDate) const;
    bool IsApplyResult(const ABTestDate& curTest, int overrideDate) const;
    bool IsApplyUpdate(int overrideDate) const;
};

} // namespace Tovik
