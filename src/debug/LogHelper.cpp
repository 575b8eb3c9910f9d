#include "debug/LogHelper.h"

#include "engine/Debug.h"

#include <charconv>

namespace Tovik {
namespace {

// Shortest text that reads back as the same float.
std::string FloatText(float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace

void LogHelper::Log(Engine::Vector2 v, std::string_view label) {
    Log(v.x, v.y, label);
}

void LogHelper::Log(float x, float y, std::string_view label) {
    Engine::Debug::Log(label);
    Engine::Debug::Log("x: " + FloatText(x));
    Engine::Debug::Log("y: " + FloatText(y));
}

std::string LogHelper::Log(Engine::Vector2 v) {
    return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ")";
}

std::string LogHelper::Log(Engine::Vector3 v) {
    return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
}

} // namespace Tovik
