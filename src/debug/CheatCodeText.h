/*
 * Lower-cases and trims text so that strings can be compared regardless of case and outer white
 * space. Lower returns a new string, but Trim returns a view into the caller's text, which must
 * outlive it.
 */
#pragma once
// Text helpers of the debug menu's model and drawing. Main thread only.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace _TovikModules::CheatCodeText {

inline std::string Lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

inline std::string_view Trim(std::string_view text) {
    const auto space = [](unsigned char c) {
        return std::isspace(c) != 0;
    };
    while (!text.empty() && space(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace _TovikModules::CheatCodeText
