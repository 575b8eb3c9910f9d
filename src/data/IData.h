#pragma once
// Marks the data records that the shared object pool hands out.
#include <boost/describe/class.hpp>

namespace Tovik {

struct IData {};
BOOST_DESCRIBE_STRUCT(IData, (), ())

} // namespace Tovik
