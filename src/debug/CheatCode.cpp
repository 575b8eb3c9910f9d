#include "debug/CheatCode.h"

#include "engine/Guarded.h"

#include <algorithm>

namespace _TovikModules {

void ActionList::Invoke() const {
    // A listener may add listeners while the list runs: walk a copy.
    const auto listeners = m_Listeners;
    for (const auto& listener : listeners) {
        if (listener) {
            Engine::Guarded(listener);
        }
    }
}

CheatCodeParamPtr CheatCode::AddCheatCode(CheatCodeType type, std::string buttonText) {
    RemoveCheatCodeButtonByName(buttonText);
    auto entry = std::make_shared<CheatCodeParam>();
    entry->type = type;
    entry->buttonText = std::move(buttonText);
    m_CheatCodeParamList.push_back(entry);
    return entry;
}

void CheatCode::AddCheatCodeButton(std::string buttonText, Action onClick) {
    AddCheatCode(CheatCodeType::Button, std::move(buttonText))->action = std::move(onClick);
}

void CheatCode::AddCheatCodeButtonWithInput(std::string buttonText, Action onClick,
                                            std::vector<std::shared_ptr<InputParam>> inputParams) {
    auto entry = AddCheatCode(CheatCodeType::ButtonWithInputText, std::move(buttonText));
    entry->action = std::move(onClick);
    entry->inputParams = std::move(inputParams);
}

void CheatCode::AddCheatCodeButtonWithDropdown(std::string buttonText, Action onClick,
                                               std::shared_ptr<std::vector<std::string>> options,
                                               int defaultValue) {
    auto entry = AddCheatCode(CheatCodeType::ButtonWithDropdown, std::move(buttonText));
    entry->action = std::move(onClick);
    entry->dropdownParam.options = std::move(options);
    entry->dropdownParam.value = defaultValue;
}

CheatCodeParamPtr CheatCode::GetCheatCodeParam(std::string_view buttonText) const {
    for (const auto& entry : m_CheatCodeParamList) {
        if (entry->buttonText == buttonText) {
            return entry;
        }
    }
    return nullptr;
}

void CheatCode::RemoveCheatCodeButtonByName(std::string_view buttonText) {
    std::erase_if(m_CheatCodeParamList,
                  [&](const CheatCodeParamPtr& e) { return e->buttonText == buttonText; });
}

bool CheatCode::ToggleClassParam(const std::string& className) {
    auto& hidden = dictionaryCheatCodeFromObject[className];
    if (!hidden.empty()) {
        m_CheatCodeParamList.insert(m_CheatCodeParamList.end(), hidden.begin(), hidden.end());
        hidden.clear();
        return true;
    }
    const std::string prefix = className + "/";
    std::vector<CheatCodeParamPtr> moved;
    std::erase_if(m_CheatCodeParamList, [&](const CheatCodeParamPtr& e) {
        if (e->buttonText.starts_with(prefix)) {
            moved.push_back(e);
            return true;
        }
        return false;
    });
    hidden = std::move(moved);
    return false;
}

void CheatCode::SetCheatCodeState(ShowCheatCodeState state) {
    const ShowCheatCodeState old = m_ShowCheatCodeState;
    m_ShowCheatCodeState = state;
    onCheatCodeStateChange.Invoke();
    if (state == ShowCheatCodeState::Hide) {
        ToggleEventSystem(true);
        onCheatCodeClose.Invoke();
    }
    if (state != old && old == ShowCheatCodeState::Hide) {
        haveOpenedCheatCode = true;
        ToggleEventSystem(false);
        onCheatCodeOpen.Invoke();
    }
}

void CheatCode::ToggleEventSystem(bool enabled) {
    if (s_EventSystemSwitch) {
        s_EventSystemSwitch(enabled);
    }
}

} // namespace _TovikModules
