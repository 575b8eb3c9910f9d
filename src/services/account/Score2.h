#pragma once
// A pair of scores of one player on two boards.
#include <boost/describe/class.hpp>

#include <cstdint>

namespace Tovik {

struct Score2 {
    int32_t x = 0;
    int32_t y = 0;
    constexpr bool operator==(const Score2&) const = default;
};
BOOST_DESCRIBE_STRUCT(Score2, (), (x, y))

} // namespace Tovik
