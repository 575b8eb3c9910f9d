#include "framework/Pool.h"

namespace Tovik {

std::unordered_map<std::type_index, SharedEntry>& Pool::Singles() {
    static std::unordered_map<std::type_index, SharedEntry> singles;
    return singles;
}

std::unordered_map<std::type_index, std::function<SharedEntry()>>& Pool::Factories() {
    static std::unordered_map<std::type_index, std::function<SharedEntry()>> factories;
    return factories;
}

} // namespace Tovik
