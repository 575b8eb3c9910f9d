#pragma once
// application/x-www-form-urlencoded text: letters, digits and "-._~" as they are, a blank as
// "+", every other byte as %XX. Thread-safe.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tovik {

class FormEncoding {
public:
    static std::string Escape(std::string_view text);
    // name=value pairs joined with "&", in the given order.
    static std::string Form(const std::vector<std::pair<std::string, std::string>>& fields);
};

} // namespace Tovik
