#pragma once
// What a module adds to the debug menu without knowing the menu: labelled entries and a lookup
// by label. The debug menu implements it; the module holder hands it out. Main thread only.
#include "framework/CheatCodeParam.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace _TovikModules {

class IDebugMenu {
public:
    using Action = std::function<void(CheatCodeParam&)>;

    virtual void AddCheatCodeButtonWithInput(std::string buttonText, Action onClick,
                                             std::vector<std::shared_ptr<InputParam>> inputParams) = 0;
    // An empty options list is allowed: the caller then assigns a complete drop-down itself.
    virtual void AddCheatCodeButtonWithDropdown(std::string buttonText, Action onClick,
                                                std::shared_ptr<std::vector<std::string>> options,
                                                int defaultValue) = 0;
    // The first visible entry with exactly this label.
    virtual CheatCodeParamPtr GetCheatCodeParam(std::string_view buttonText) const = 0;

protected:
    ~IDebugMenu() = default;
};

} // namespace _TovikModules
