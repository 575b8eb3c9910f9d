#pragma once
// The default text form of numbers in stored values, and its reader: decimal integers, floats
// in their shortest round-trip form ("0.1", "1e+20"). The reader accepts surrounding white
// space and a leading "+", and nothing else beyond the number.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tovik {

class NumberText {
public:
    template <class T> static std::string Format(T value) {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, end);
    }

    template <class T> static std::optional<T> Parse(std::string_view text) {
        auto blank = [](char c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        };
        while (!text.empty() && blank(text.front())) {
            text.remove_prefix(1);
        }
        while (!text.empty() && blank(text.back())) {
            text.remove_suffix(1);
        }
        if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
            text.remove_prefix(1);
        }
        T value{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return value;
    }
};

} // namespace Tovik
