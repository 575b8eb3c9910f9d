/*
 * Orders dotted version texts by turning each into four numbers and comparing these from left to
 * right, where the first difference decides. Every comparison parses both texts, so a malformed
 * one throws std::invalid_argument.
 */
#include "services/online/CompareVersion.h"

#include <charconv>
#include <climits>
#include <compare>
#include <stdexcept>
#include <string>

namespace {

std::strong_ordering Compare(std::string_view a, std::string_view b) {
    // Parts compare as numbers, so "1.10" is higher than "1.9".
    return CompareVersion::Parse(a) <=> CompareVersion::Parse(b);
}

} // namespace

std::array<long long, 4> CompareVersion::Parse(std::string_view version) {
    // Absent parts stay at -1, below any real part, so "1.2" is lower than "1.2.0".
    std::array<long long, 4> parts{-1, -1, -1, -1};
    size_t count = 0;
    std::string_view rest = version;
    for (;;) {
        size_t dot = rest.find('.');
        std::string_view part = rest.substr(0, dot);
        long long value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The count is tested before the write below, so a fifth part throws instead of
        // overrunning the array. A trailing dot leaves an empty part and is refused. The wider
        // type lets 2147483648 parse and then fail the limit.
        if (count == parts.size() || part.empty() || part[0] == '-' || ec != std::errc() ||
            end != part.data() + part.size() || value > INT_MAX) {
            throw std::invalid_argument("not a version of two to four dot-separated numbers: \"" +
                                        std::string(version) + "\"");
        }
        parts[count++] = value;
        if (dot == std::string_view::npos) {
            break;
        }
        rest = rest.substr(dot + 1);
    }
    if (count < 2) {
        throw std::invalid_argument("not a version of two to four dot-separated numbers: \"" +
                                    std::string(version) + "\"");
    }
    return parts;
}

bool CompareVersion::IsHigher(std::string_view version, std::string_view compareVersion) {
    return Compare(version, compareVersion) > 0;
}

bool CompareVersion::IsLower(std::string_view version, std::string_view compareVersion) {
    return Compare(version, compareVersion) < 0;
}

bool CompareVersion::IsEqual(std::string_view version, std::string_view compareVersion) {
    return Compare(version, compareVersion) == 0;
}

bool CompareVersion::IsHigherOrEqual(std::string_view version, std::string_view compareVersion) {
    return Compare(version, compareVersion) >= 0;
}

bool CompareVersion::IsLowerOrEqual(std::string_view version, std::string_view compareVersion) {
    return Compare(version, compareVersion) <= 0;
}
