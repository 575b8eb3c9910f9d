#pragma once
// Dotted version strings compared: two to four non-negative integers (major.minor[.build
// [.revision]]), component by component; a missing build or revision ranks below any present
// one, so "1.2" < "1.2.0". Any thread.
#include <array>
#include <string_view>

class CompareVersion {
public:
    // Each throws std::invalid_argument naming the text when either is not such a version.
    static bool IsHigher(std::string_view version, std::string_view compareVersion);
    static bool IsLower(std::string_view version, std::string_view compareVersion);
    static bool IsEqual(std::string_view version, std::string_view compareVersion);
    static bool IsHigherOrEqual(std::string_view version, std::string_view compareVersion);
    static bool IsLowerOrEqual(std::string_view version, std::string_view compareVersion);

    // The four components, -1 for a missing one.
    static std::array<long long, 4> Parse(std::string_view version);
};
