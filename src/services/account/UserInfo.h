#pragma once
// A user as an account service would report it; nothing in this game fills it.
#include <boost/describe/class.hpp>

#include <string>

namespace Tovik {

struct UserInfo {
    std::string fb_id;
    std::string name;
};
BOOST_DESCRIBE_STRUCT(UserInfo, (), (fb_id, name))

} // namespace Tovik
