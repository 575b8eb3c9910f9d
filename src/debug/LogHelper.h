#pragma once
// Vectors written to the log or formatted as short texts, for debugging.
#include "engine/core/Vector.h"

#include <string>
#include <string_view>

namespace Tovik {

class LogHelper {
public:
    static void Log(Engine::Vector2 v, std::string_view label);
    static void Log(float x, float y, std::string_view label);
    static std::string Log(Engine::Vector2 v);
    static std::string Log(Engine::Vector3 v);
};

} // namespace Tovik
