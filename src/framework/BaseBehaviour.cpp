/*
 * One find cache serves every component, built on the first call that needs it.
 */
#include "framework/BaseBehaviour.h"

namespace Tovik {

std::unordered_map<std::type_index, BaseBehaviour::CachedRef>& BaseBehaviour::FindDictionary() {
    static std::unordered_map<std::type_index, CachedRef> cache;
    return cache;
}

} // namespace Tovik
