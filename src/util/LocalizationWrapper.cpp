/*
 * Returns each term unchanged as its translation and ignores language changes.
 */
#include "util/LocalizationWrapper.h"

namespace Tovik {

void LocalizationWrapper::ChangeLanguage(std::string_view) {}

std::string LocalizationWrapper::GetTranslation(std::string_view term) {
    return std::string(term);
}

} // namespace Tovik
