#pragma once
// The hidden debug menu's model: the ordered registry of entries, the registration calls other
// modules make, entries generated from a record's public fields, and the visibility state with
// its notifications. One menu a run, on a child of the persistent module holder. Main thread only.
#include "debug/CheatCodeParam.h"
#include "engine/Component.h"
#include "engine/FieldWalker.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace _TovikModules {

// A parameterless multicast callback list.
class ActionList {
public:
    void AddListener(std::function<void()> listener) { m_Listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_Listeners.clear(); }
    size_t Count() const { return m_Listeners.size(); }
    // Each listener runs guarded: one that throws is logged and the rest still run.
    void Invoke() const;

private:
    std::vector<std::function<void()>> m_Listeners;
};

class CheatCode : public Engine::Component {
public:
    static constexpr std::string_view APPLOVIN_VERBOSE_LOGGING = "APPLOVIN_VERBOSE_LOGGING";

    PositionActivate positionActivate = PositionActivate::TopRight | PositionActivate::BotLeft;
    ActionList onCheatCodeOpen;
    ActionList onCheatCodeClose;
    ActionList onCheatCodeStateChange;
    bool haveOpenedCheatCode = false;

    using Action = std::function<void(CheatCodeParam&)>;

    void AddCheatCodeButton(std::string buttonText, Action onClick);
    void AddCheatCodeButtonWithInput(std::string buttonText, Action onClick,
                                     std::vector<std::shared_ptr<InputParam>> inputParams);
    // An empty options list is allowed: the caller then assigns a complete drop-down itself.
    void AddCheatCodeButtonWithDropdown(std::string buttonText, Action onClick,
                                        std::shared_ptr<std::vector<std::string>> options, int defaultValue);
    // The first visible entry with exactly this label; hidden field entries are not searched.
    CheatCodeParamPtr GetCheatCodeParam(std::string_view buttonText) const;
    void RemoveCheatCodeButtonByName(std::string_view buttonText);

    // A show/hide switch and one entry per public bool, int32, int64, float or double field of
    // a described record. The record must outlive the entries (the menu lives for the run, and
    // so do the records registered with it).
    template <typename T>
    void AddCheatCodeFromObject(const std::string& className, T& classObj,
                                std::function<void()> onChange = {});
    // Hides the field entries of className, or shows them again at the end of the list.
    // True when they were shown by this call.
    bool ToggleClassParam(const std::string& className);

    void SetCheatCodeState(ShowCheatCodeState state);
    ShowCheatCodeState showCheatCodeState() const { return m_ShowCheatCodeState; }
    // Switches the UI input dispatcher so the game's buttons ignore touches under the menu.
    void ToggleEventSystem(bool enabled);
    // How the UI toolkit's input dispatcher is switched; unset means the scene has none.
    static void SetEventSystemSwitch(std::function<void(bool)> toggle) {
        s_EventSystemSwitch = std::move(toggle);
    }

    const std::vector<CheatCodeParamPtr>& Entries() const { return m_CheatCodeParamList; }
    const std::map<std::string, std::vector<CheatCodeParamPtr>, std::less<>>& HiddenEntries() const {
        return dictionaryCheatCodeFromObject;
    }

    CheatCodeParamPtr AddCheatCode(CheatCodeType type, std::string buttonText);

protected:
    ShowCheatCodeState m_ShowCheatCodeState = ShowCheatCodeState::Hide;
    std::vector<CheatCodeParamPtr> m_CheatCodeParamList;
    std::map<std::string, std::vector<CheatCodeParamPtr>, std::less<>> dictionaryCheatCodeFromObject;

private:
    static inline std::function<void(bool)> s_EventSystemSwitch;

    template <typename F>
    void AddFieldEntry(const std::string& className, std::string_view name, F& field,
                       const std::function<void()>& onChange);
    static std::string BoolText(bool v) { return v ? "True" : "False"; }
    static std::string BoolLabel(const std::string& className, std::string_view field, bool v) {
        return className + "/" + std::string(field) + ": " + BoolText(v);
    }
};

namespace detail {
template <typename N> bool ParseWhole(const std::string& text, N& out) {
    N parsed{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, parsed);
    if (ec != std::errc() || end != last || text.empty()) {
        return false;
    }
    out = parsed;
    return true;
}
} // namespace detail

template <typename F>
void CheatCode::AddFieldEntry(const std::string& className, std::string_view name, F& field,
                              const std::function<void()>& onChange) {
    if constexpr (std::is_same_v<F, bool>) {
        auto entry = AddCheatCode(CheatCodeType::Button, BoolLabel(className, name, field));
        std::string fieldName(name);
        entry->action = [&field, className, fieldName, onChange](CheatCodeParam& self) {
            field = !field;
            self.buttonText = BoolLabel(className, fieldName, field);
            if (onChange) {
                onChange();
            }
        };
    } else if constexpr (std::is_same_v<F, int32_t> || std::is_same_v<F, int64_t> ||
                         std::is_same_v<F, float> || std::is_same_v<F, double>) {
        auto entry = AddCheatCode(CheatCodeType::ButtonWithInputText, className + "/" + std::string(name));
        entry->inputParams.push_back(std::make_shared<InputParam>(std::string(), field));
        entry->action = [&field, onChange](CheatCodeParam& self) {
            if (self.inputParams.empty() || !detail::ParseWhole(self.inputParams[0]->value, field)) {
                return;
            }
            if (onChange) {
                onChange();
            }
        };
    }
}

template <typename T>
void CheatCode::AddCheatCodeFromObject(const std::string& className, T& classObj,
                                       std::function<void()> onChange) {
    auto toggle = AddCheatCode(CheatCodeType::Button, "Toggle " + className + " Params");
    toggle->action = [this, className](CheatCodeParam& self) {
        const bool shown = ToggleClassParam(className);
        self.buttonText = "Toggle " + className + " Params: " + BoolText(shown);
    };
    auto add = [&](std::string_view name, auto& field) {
        AddFieldEntry(className, name, field, onChange);
    };
    Engine::ForEachField(classObj, add);
    Engine::ForEachStaticField<T>(add);
}

} // namespace _TovikModules
