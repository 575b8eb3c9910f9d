#pragma once
// The records of the debug menu's entries. Entries are shared, mutable records: the registry,
// the drawing pass and the registering module all hold the same object. Main thread only.
#include "engine/core/Vector.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace _TovikModules {

enum class CheatCodeType : int32_t { Button = 0, ButtonWithInputText = 1, ButtonWithDropdown = 2 };
enum class ShowCheatCodeState : int32_t { Hide = 0, ShowPasswordInput = 1, ShowCheatCode = 2 };
enum class PositionActivate : int32_t { TopLeft = 1, TopRight = 2, BotLeft = 4, BotRight = 8 };

constexpr PositionActivate operator|(PositionActivate a, PositionActivate b) {
    return static_cast<PositionActivate>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool HasCorner(PositionActivate set, PositionActivate corner) {
    return (static_cast<int32_t>(set) & static_cast<int32_t>(corner)) != 0;
}

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Engine::Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

// One labelled text input. The starting value may be of any printable type; the menu keeps
// its text form, so handlers always parse the text.
class InputParam {
public:
    std::string label;
    std::string value;

    InputParam() = default;
    template <typename T> InputParam(std::string label_, const T& start) : label(std::move(label_)) {
        SetValue(start);
    }

    template <typename T> void SetValue(const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            value = v ? "True" : "False";
        } else if constexpr (std::is_convertible_v<const T&, std::string>) {
            value = std::string(v);
        } else {
            std::ostringstream text;
            text << v;
            value = text.str();
        }
    }
};

struct DropdownParam {
    int value = 0;
    // The caller's list, shared rather than copied: the caller may change its options later.
    std::shared_ptr<std::vector<std::string>> options;
    bool isShowOption = false;
    Engine::Vector2 scrollViewVector;
    Rect dropdownRect;

    // The selected option, or empty when the selection does not index the options.
    std::string selected() const {
        if (!options || value < 0 || static_cast<size_t>(value) >= options->size()) {
            return {};
        }
        return (*options)[static_cast<size_t>(value)];
    }
};

struct CheatCodeParam {
    CheatCodeType type = CheatCodeType::Button;
    std::function<void(CheatCodeParam&)> action;
    std::string buttonText;
    std::vector<std::shared_ptr<InputParam>> inputParams;
    DropdownParam dropdownParam;
    std::vector<std::any> extraParameters;
};

using CheatCodeParamPtr = std::shared_ptr<CheatCodeParam>;

} // namespace _TovikModules
