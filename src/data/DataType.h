#pragma once
#include <cstdint>

namespace Tovik {

// The two kinds of store.
enum class DataType : int32_t { Normal = 0, Secure = 1 };

} // namespace Tovik
