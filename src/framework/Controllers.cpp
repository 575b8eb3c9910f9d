/*
 * Holds the registry's single table, built on the first call.
 */
#include "framework/Controllers.h"

namespace Tovik {

std::unordered_map<std::type_index, SharedEntry>& Controllers::Table() {
    static std::unordered_map<std::type_index, SharedEntry> table;
    return table;
}

} // namespace Tovik
