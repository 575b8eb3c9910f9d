/*
 * Holds the pool's two tables as function-local statics, so each is built on first use, even
 * during another file's static initialisation.
 */
#include "framework/Pool.h"

namespace Tovik {

std::unordered_map<std::type_index, SharedEntry>& Pool::Singles() {
    static std::unordered_map<std::type_index, SharedEntry> singles;
    return singles;
}

std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>>& Pool::Factories() {
    static std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> factories;
    return factories;
}

} // namespace Tovik
