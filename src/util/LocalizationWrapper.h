#pragma once
// The one seam through which game texts would be translated; this game passes them through.
#include <string>
#include <string_view>

namespace Tovik {

class LocalizationWrapper {
public:
    static void ChangeLanguage(std::string_view language);
    static std::string GetTranslation(std::string_view term);
};

} // namespace Tovik
