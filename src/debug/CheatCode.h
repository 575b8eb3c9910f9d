#pragma once
// The hidden debug menu: the ordered registry of entries, the registration calls other modules
// make, entries generated from a record's public fields, the visibility state with its
// notifications, the corner-tap opening gesture with its access code, the drawing of the prompt
// and the entry list in the GUI pass, and the menu's own entries. One menu a run, on a child of the
// persistent module holder. Main thread only.
#include "framework/CheatCodeParam.h"
#include "framework/IDebugMenu.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldWalker.h"
#include "engine/core/Object.h"
#include "engine/gui/Gui.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Engine {
class EventSystem;
}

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

class LogViewer;
class FpsDisplay;

class CheatCode : public Engine::Component, public IDebugMenu {
public:
    static constexpr std::string_view APPLOVIN_VERBOSE_LOGGING = "APPLOVIN_VERBOSE_LOGGING";
    // The build setting holding the access code (lower case).
    static constexpr std::string_view ACCESS_CODE_SETTING = "debug_menu.access_code";

    PositionActivate positionActivate = PositionActivate::TopRight | PositionActivate::BotLeft;
    ActionList onCheatCodeOpen;
    ActionList onCheatCodeClose;
    ActionList onCheatCodeStateChange;
    bool haveOpenedCheatCode = false;

    using Action = std::function<void(CheatCodeParam&)>;

    void AddCheatCodeButton(std::string buttonText, Action onClick);
    void AddCheatCodeButtonWithInput(std::string buttonText, Action onClick,
                                     std::vector<std::shared_ptr<InputParam>> inputParams) override;
    // An empty options list is allowed: the caller then assigns a complete drop-down itself.
    void AddCheatCodeButtonWithDropdown(std::string buttonText, Action onClick,
                                        std::shared_ptr<std::vector<std::string>> options,
                                        int defaultValue) override;
    // The first visible entry with exactly this label; hidden field entries are not searched.
    CheatCodeParamPtr GetCheatCodeParam(std::string_view buttonText) const override;
    void RemoveCheatCodeButtonByName(std::string_view buttonText);

    // A show/hide switch and one entry per public bool, int32, int64, float or double field of
    // a described record. The record must outlive the entries (the menu lives for the run, and
    // so do the records registered with it).
    template <typename T>
    void AddCheatCodeFromObject(const std::string& className, T& classObj,
                                std::function<void()> onChange = {});
    // The same for a record held by a weak handle (a pooled record another module may replace):
    // an entry pressed once the record is gone changes nothing and logs a warning.
    template <typename T>
    void AddCheatCodeFromObject(const std::string& className, Engine::Ref<T> record,
                                std::function<void()> onChange = {});
    // Hides the field entries of className, or shows them again at the end of the list.
    // True when they were shown by this call.
    bool ToggleClassParam(const std::string& className);

    void SetCheatCodeState(ShowCheatCodeState state);
    ShowCheatCodeState showCheatCodeState() const { return m_ShowCheatCodeState; }
    // Switches the UI toolkit's input dispatcher so the game's buttons ignore touches under the
    // menu; nothing when the scene has none.
    void ToggleEventSystem(bool enabled);
    // Replaces how the dispatcher is switched (a test's recorder); unset: the UI toolkit's.
    static void SetEventSystemSwitch(std::function<void(bool)> toggle) {
        s_EventSystemSwitch = std::move(toggle);
    }

    const std::vector<CheatCodeParamPtr>& Entries() const { return m_CheatCodeParamList; }
    const std::map<std::string, std::vector<CheatCodeParamPtr>, std::less<>>& HiddenEntries() const {
        return dictionaryCheatCodeFromObject;
    }

    CheatCodeParamPtr AddCheatCode(CheatCodeType type, std::string buttonText);

    // --- Opening, unlock and drawing ---
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override;
    void InitGuiParams();
    bool GuiButton(Engine::RectF rect, std::string_view text, const Engine::GuiStyle* style = nullptr);
    bool GuiButton(Engine::RectF rect, std::string_view text, const Engine::GuiStyle* style,
                   Engine::RectF& outRect);
    void DrawRect(Engine::RectF position, Engine::Color color, std::string_view content = {});
    // `text` as it fits in `width` pixels of `style`: whole, or cut short with "...".
    static std::string Ellipsised(std::string_view text, const Engine::GuiStyle& style, float width);
    // The entry list's scroll bar, as a share of the screen's width.
    static constexpr float SCROLLBAR_SHARE = 0.05f;

    // Class-wide sizes, from the screen width when first used in a run (at least 8 pixels).
    static int FontSize();
    static Engine::Vector2 ButtonSize();
    static void ResetStatics();

    int TestIndex() const { return m_TestIndex; }
    bool HaveInputPassword() const { return m_HaveInputPassword; }
    const std::string& PasswordInputEditString() const { return m_PasswordInputEditString; }
    const std::string& InputSearchString() const { return m_InputSearchString; }
    Engine::Vector2 ScrollOffset() const { return m_ScrollviewVector2; }
    LogViewer* Reporter() const { return m_LogViewer.Get(); }
    FpsDisplay* FrameRateDisplay() const { return m_FpsDisplay.Get(); }
    // The entries the last pass drew, after the search filter.
    size_t LastDrawnCount() const { return m_LastDrawnCount; }

    BOOST_DESCRIBE_CLASS(CheatCode, (), (positionActivate), (), ())

protected:
    ShowCheatCodeState m_ShowCheatCodeState = ShowCheatCodeState::Hide;
    std::vector<CheatCodeParamPtr> m_CheatCodeParamList;
    std::map<std::string, std::vector<CheatCodeParamPtr>, std::less<>> dictionaryCheatCodeFromObject;

private:
    static inline std::function<void(bool)> s_EventSystemSwitch;
    static inline int s_FontSize = 0;

    void CheckGesture();
    void DrawPasswordInput(float W, float H);
    void DrawCheatCodeList(float W, float H);
    void DrawEntry(const CheatCodeParamPtr& entry, size_t row, float W, float H);
    void DrawDropdownList(CheatCodeParam& entry, size_t row);
    // Calls an entry's handler; one that throws is logged with the entry's label.
    static void Invoke(CheatCodeParam& entry);
    void AddBuiltInEntries();

    int m_TestIndex = 0;
    bool m_HaveInputPassword = false;
    Engine::Vector2 m_ScrollviewVector2;
    std::string m_PasswordInputEditString;
    std::string m_InputSearchString;
    size_t m_LastDrawnCount = 0;
    int m_LogHandler = 0;
    Engine::Ref<Engine::EventSystem> m_DisabledEventSystem;
    Engine::Ref<LogViewer> m_LogViewer;
    Engine::Ref<FpsDisplay> m_FpsDisplay;

    Engine::GuiStyle m_TextureStyle;
    std::optional<Engine::GuiStyle> m_ButtonStyle;
    Engine::GuiStyle m_ButtonDropdownButtonStyle;
    Engine::GuiStyle m_ButtonDropdownSelectedStyle;
    Engine::GuiStyle m_InputFieldStyle;
    Engine::GuiStyle m_LabelTextStyle;

    // `field` answers the field, or null once its record is gone.
    template <typename F>
    void AddFieldEntry(const std::string& className, std::string_view name, std::function<F*()> field,
                       const std::function<void()>& onChange);
    void AddClassToggle(const std::string& className);
    static void RecordGone(const std::string& label);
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
void CheatCode::AddFieldEntry(const std::string& className, std::string_view name, std::function<F*()> field,
                              const std::function<void()>& onChange) {
    const F* start = field();
    if (!start) {
        return;
    }
    if constexpr (std::is_same_v<F, bool>) {
        auto entry = AddCheatCode(CheatCodeType::Button, BoolLabel(className, name, *start));
        std::string fieldName(name);
        entry->action = [field, className, fieldName, onChange](CheatCodeParam& self) {
            F* value = field();
            if (!value) {
                RecordGone(self.buttonText);
                return;
            }
            *value = !*value;
            self.buttonText = BoolLabel(className, fieldName, *value);
            if (onChange) {
                onChange();
            }
        };
    } else if constexpr (std::is_same_v<F, int32_t> || std::is_same_v<F, int64_t> ||
                         std::is_same_v<F, float> || std::is_same_v<F, double>) {
        auto entry = AddCheatCode(CheatCodeType::ButtonWithInputText, className + "/" + std::string(name));
        entry->inputParams.push_back(std::make_shared<InputParam>(std::string(), *start));
        entry->action = [field, onChange](CheatCodeParam& self) {
            F* value = field();
            if (!value) {
                RecordGone(self.buttonText);
                return;
            }
            if (self.inputParams.empty() || !detail::ParseWhole(self.inputParams[0]->value, *value)) {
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
    AddClassToggle(className);
    auto add = [&](std::string_view name, auto& field) {
        using F = std::remove_reference_t<decltype(field)>;
        F* at = &field;
        AddFieldEntry<F>(className, name, std::function<F*()>([at] { return at; }), onChange);
    };
    Engine::ForEachField(classObj, add);
    Engine::ForEachStaticField<T>(add);
}

template <typename T>
void CheatCode::AddCheatCodeFromObject(const std::string& className, Engine::Ref<T> record,
                                       std::function<void()> onChange) {
    if (!record) {
        RecordGone("Toggle " + className + " Params");
        return;
    }
    AddClassToggle(className);
    Engine::ForEachFieldOf<T>([&](auto field) {
        using Field = decltype(field);
        using F = typename Field::Type;
        AddFieldEntry<F>(className, Field::name, std::function<F*()>([record]() -> F* {
                             T* live = record.Get();
                             return live ? &Field::Of(*live) : nullptr;
                         }),
                         onChange);
    });
    Engine::ForEachStaticField<T>([&](std::string_view name, auto& field) {
        using F = std::remove_reference_t<decltype(field)>;
        F* at = &field;
        AddFieldEntry<F>(className, name, std::function<F*()>([at] { return at; }), onChange);
    });
}

} // namespace _TovikModules
