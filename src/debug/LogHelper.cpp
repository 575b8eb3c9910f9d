#include "debug/LogHelper.h"

#include "engine/core/Debug.h"

#include <charconv>
#include <initializer_list>
#include <string>

namespace Tovik {
namespace {

// Appends the shortest text that reads back as the same float. Appending in place, rather
// than adding temporaries, also keeps GCC 12's -Wrestrict false positive away.
void AppendFloat(std::string& out, float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

std::string Labelled(std::string_view label, float v) {
    std::string out(label);
    AppendFloat(out, v);
    return out;
}

std::string Tuple(std::initializer_list<float> parts) {
    std::string out = "(";
    bool first = true;
    for (float p : parts) {
        if (!first) {
            out += ", ";
        }
        first = false;
        AppendFloat(out, p);
    }
    out += ')';
    return out;
}

} // namespace

void LogHelper::Log(Engine::Vector2 v, std::string_view label) {
    Log(v.x, v.y, label);
}

void LogHelper::Log(float x, float y, std::string_view label) {
    Engine::Debug::Log(label);
    Engine::Debug::Log(Labelled("x: ", x));
    Engine::Debug::Log(Labelled("y: ", y));
}

std::string LogHelper::Log(Engine::Vector2 v) {
    return Tuple({v.x, v.y});
}

std::string LogHelper::Log(Engine::Vector3 v) {
    return Tuple({v.x, v.y, v.z});
}

} // namespace Tovik
