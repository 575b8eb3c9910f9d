#include "debug/CheatCode.h"

#include "engine/replay/Replay.h"

#include "debug/FpsDisplay.h"
#include "debug/LogViewer.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Guarded.h"
#include "engine/input/Input.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"
#include "framework/ModuleController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace _TovikModules {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    const auto space = [](unsigned char c) {
        return std::isspace(c) != 0;
    };
    while (!text.empty() && space(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// The platform's clamp: below the low bound gives the low bound, else above the high one gives the
// high one, so a low bound above the high one is still an answer (the low one).
float ClampWidth(float value, float low, float high) {
    if (value < low) {
        return std::max(0.0f, low);
    }
    if (value > high) {
        return std::max(0.0f, high);
    }
    return std::max(0.0f, value);
}

std::optional<float> ParseFloat(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

constexpr float MAX_TIME_SCALE = 100;

} // namespace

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

void CheatCode::AddClassToggle(const std::string& className) {
    auto toggle = AddCheatCode(CheatCodeType::Button, "Toggle " + className + " Params");
    toggle->action = [this, className](CheatCodeParam& self) {
        const bool shown = ToggleClassParam(className);
        self.buttonText = "Toggle " + className + " Params: " + BoolText(shown);
    };
}

void CheatCode::RecordGone(const std::string& label) {
    Engine::Debug::LogWarning("CheatCode: " + label + ": the record it edits is gone; nothing changed");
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
        return;
    }
    Engine::EventSystem* target = m_DisabledEventSystem.Get();
    if (!target) {
        target = enabled ? Engine::World::Get().FindObjectOfType<Engine::EventSystem>(true)
                         : Engine::EventSystem::Current();
    }
    if (!target) {
        return;
    }
    target->SetEnabled(enabled);
    m_DisabledEventSystem =
        enabled ? Engine::Ref<Engine::EventSystem>() : Engine::Ref<Engine::EventSystem>(target);
}

// ---- sizes, styles -------------------------------------------------------------------------

int CheatCode::FontSize() {
    if (s_FontSize == 0) {
        // Never below a readable size, whatever the screen.
        s_FontSize = std::max(8, Engine::Application::Screen().width / 27);
    }
    return s_FontSize;
}

Engine::Vector2 CheatCode::ButtonSize() {
    const float size = static_cast<float>(FontSize());
    return {10 * size, 2 * size};
}

void CheatCode::ResetStatics() {
    s_FontSize = 0;
    s_EventSystemSwitch = {};
}

void CheatCode::InitGuiParams() {
    if (m_ButtonStyle) {
        return;
    }
    const Engine::GuiSkin& skin = Engine::Gui::Skin();
    m_ButtonStyle = skin.button;
    m_ButtonStyle->fontSize = FontSize();
    m_ButtonDropdownButtonStyle = skin.button;
    m_ButtonDropdownButtonStyle.fontSize = FontSize();
    m_ButtonDropdownButtonStyle.alignment = Engine::TextAnchor::MiddleLeft;
    m_ButtonDropdownSelectedStyle = *m_ButtonStyle;
    m_ButtonDropdownSelectedStyle.textColor = {0, 1, 1, 1};
    m_ButtonDropdownSelectedStyle.alignment = Engine::TextAnchor::MiddleLeft;
    m_InputFieldStyle = skin.textField;
    m_InputFieldStyle.fontSize = FontSize();
    m_LabelTextStyle = skin.label;
    m_LabelTextStyle.fontSize = FontSize();
    m_LabelTextStyle.textColor = {1, 1, 1, 1};
}

// ---- lifecycle -------------------------------------------------------------------------------

void CheatCode::Awake() {
    // The plain white texture, tinted through the GUI background colour.
    m_TextureStyle = Engine::Gui::Skin().box;
    m_TextureStyle.background = {1, 1, 1, 1};
    m_LogViewer = Engine::Ref<LogViewer>(gameObject().GetComponentInChildren<LogViewer>(true));
    m_FpsDisplay = Engine::Ref<FpsDisplay>(gameObject().GetComponentInChildren<FpsDisplay>(true));
    if (LogViewer* viewer = m_LogViewer.Get()) {
        std::shared_ptr<LogLineBuffer> buffer = viewer->Buffer();
        m_LogHandler = Engine::Debug::AddMessageHandler(
            [buffer](std::string_view message, std::string_view, Engine::LogType type) {
                buffer->Append(type, message);
            });
    }
    Engine::Gui::Install();
    AddBuiltInEntries();
}

void CheatCode::OnDestroy() {
    if (m_LogHandler != 0) {
        Engine::Debug::RemoveMessageHandler(m_LogHandler);
        m_LogHandler = 0;
    }
}

void CheatCode::AddBuiltInEntries() {
    AddCheatCodeButton("Show Reporter", [this](CheatCodeParam&) {
        if (LogViewer* viewer = m_LogViewer.Get()) {
            viewer->Show();
        }
        SetCheatCodeState(ShowCheatCodeState::Hide);
    });
    AddCheatCodeButton("Show FPS", [this](CheatCodeParam& self) {
        FpsDisplay* display = m_FpsDisplay.Get();
        if (!display) {
            return;
        }
        Engine::GameObject& object = display->gameObject();
        object.SetActive(!object.activeSelf());
        self.buttonText = object.activeSelf() ? "Hide FPS" : "Show FPS";
    });
    AddCheatCodeButton("Toggle Debug Log", [](CheatCodeParam& self) {
        using Engine::Debug;
        using Engine::LogType;
        const bool everything = Debug::FilterLogType() == LogType::Warning;
        Debug::SetFilterLogType(everything ? LogType::Log : LogType::Warning);
        self.buttonText = std::string("Debug Log: ") + (everything ? "enabled" : "disabled");
        Engine::PlayerPrefs::SetInt(Tovik::ModuleController::LOG_ENABLED_KEY, everything ? 1 : 0);
        Engine::PlayerPrefs::Save();
    });
    AddCheatCodeButtonWithInput(
        "Time Scale",
        [](CheatCodeParam& self) {
            const std::string text =
                self.inputParams.empty() || !self.inputParams[0] ? "" : self.inputParams[0]->value;
            const std::optional<float> scale = ParseFloat(text);
            if (!scale || !std::isfinite(*scale) || *scale < 0 || *scale > MAX_TIME_SCALE) {
                Engine::Debug::LogError("Time Scale: '" + text +
                                        "' is not a number from 0 to 100; the time scale stays " +
                                        std::to_string(Engine::Time::TimeScale()));
                return;
            }
            Engine::Time::SetTimeScale(*scale);
        },
        {std::make_shared<InputParam>(std::string(), 2)});
    const auto verboseLabel = [](int value) {
        return "Applovin Verbose Log: " + std::to_string(value);
    };
    AddCheatCodeButton(verboseLabel(Engine::PlayerPrefs::GetInt(APPLOVIN_VERBOSE_LOGGING, 0)),
                       [verboseLabel](CheatCodeParam& self) {
                           const int64_t flipped =
                               1 -
                               static_cast<int64_t>(Engine::PlayerPrefs::GetInt(APPLOVIN_VERBOSE_LOGGING, 0));
                           const int value = static_cast<int>(std::clamp<int64_t>(flipped, INT_MIN, INT_MAX));
                           self.buttonText = verboseLabel(value);
                           Engine::PlayerPrefs::SetInt(APPLOVIN_VERBOSE_LOGGING, value);
                           Engine::PlayerPrefs::Save();
                       });
    AddCheatCodeButton("Save replay", [this](CheatCodeParam&) {
        const std::filesystem::path file = Engine::Replay::SaveRecording();
        if (file.empty()) {
            Engine::Debug::LogWarning("Save replay: nothing is being recorded (start with --record-replay FILE, "
                                      "or run a development build)");
        } else {
            Engine::Debug::Log("Replay saved: " + file.string());
        }
        SetCheatCodeState(ShowCheatCodeState::Hide);
    });
}

// ---- opening gesture -------------------------------------------------------------------------

void CheatCode::Update() {
    CheckGesture();
}

void CheatCode::CheckGesture() {
    if (!Engine::Input::GetMouseButtonUp(0)) {
        return;
    }
    const Engine::Vector2 p = Engine::Input::MousePosition();
    const auto& screen = Engine::Application::Screen();
    const float W = static_cast<float>(screen.width);
    const float H = static_cast<float>(screen.height);
    const bool left = p.x < 0.2f * W;
    const bool right = p.x > 0.8f * W;
    const bool bottom = p.y < 0.2f * H;
    const bool top = p.y > 0.8f * H;
    const bool counts = (HasCorner(positionActivate, PositionActivate::TopLeft) && left && top) ||
                        (HasCorner(positionActivate, PositionActivate::TopRight) && right && top) ||
                        (HasCorner(positionActivate, PositionActivate::BotLeft) && left && bottom) ||
                        (HasCorner(positionActivate, PositionActivate::BotRight) && right && bottom);
    if (!counts) {
        m_TestIndex = 0;
        return;
    }
    const int old = m_TestIndex++;
    const bool direct = m_HaveInputPassword || Engine::Application::IsEditor();
    if (old == 2 && direct) {
        m_TestIndex = 0;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    } else if (old == 7) {
        m_TestIndex = 0;
        SetCheatCodeState(direct ? ShowCheatCodeState::ShowCheatCode : ShowCheatCodeState::ShowPasswordInput);
    }
}

// ---- drawing -----------------------------------------------------------------------------------

bool CheatCode::GuiButton(Engine::RectF rect, std::string_view text, const Engine::GuiStyle* style) {
    Engine::RectF used;
    return GuiButton(rect, text, style, used);
}

bool CheatCode::GuiButton(Engine::RectF rect, std::string_view text, const Engine::GuiStyle* style,
                          Engine::RectF& outRect) {
    InitGuiParams();
    outRect = rect;
    const Engine::GuiStyle& used = style ? *style : *m_ButtonStyle;
    if (outRect.w == 0) {
        outRect.w = used.CalcSize(text).x + 50;
        if (outRect.x == 0) {
            outRect.x = static_cast<float>(Engine::Application::Screen().width / 2) - outRect.w / 2;
        }
    }
    return Engine::Gui::Button(outRect, text, used);
}

void CheatCode::DrawRect(Engine::RectF position, Engine::Color color, std::string_view content) {
    const Engine::Color saved = Engine::Gui::BackgroundColor();
    Engine::Gui::SetBackgroundColor(color);
    Engine::Gui::Box(position, content, m_TextureStyle);
    Engine::Gui::SetBackgroundColor(saved);
}

void CheatCode::Invoke(CheatCodeParam& entry) {
    if (!entry.action) {
        return;
    }
    // Copied first: a handler may relabel or drop its own entry.
    const std::string label = entry.buttonText;
    auto action = entry.action;
    try {
        action(entry);
    } catch (const std::exception& e) {
        Engine::Debug::LogError("CheatCode: the entry \"" + label + "\" failed: " + e.what());
    } catch (...) {
        Engine::Debug::LogError("CheatCode: the entry \"" + label + "\" failed: unknown exception");
    }
}

void CheatCode::OnGUI() {
    if (m_ShowCheatCodeState == ShowCheatCodeState::Hide) {
        return;
    }
    InitGuiParams();
    const auto& screen = Engine::Application::Screen();
    const float W = static_cast<float>(screen.width);
    const float H = static_cast<float>(screen.height);
    if (m_ShowCheatCodeState == ShowCheatCodeState::ShowPasswordInput) {
        DrawPasswordInput(W, H);
    } else {
        DrawCheatCodeList(W, H);
    }
}

void CheatCode::DrawPasswordInput(float W, float H) {
    const float BtnH = ButtonSize().y;
    const Engine::Color saved = Engine::Gui::BackgroundColor();
    Engine::Gui::SetBackgroundColor({0, 0, 0, 0});
    if (Engine::Gui::Button({0, 0.25f * H, W, 0.75f * H}, "", *m_ButtonStyle)) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
    }
    Engine::Gui::SetBackgroundColor(saved);

    m_PasswordInputEditString = Engine::Gui::TextField({(W - W * 0.5f) * 0.5f, 50, W * 0.5f, 300},
                                                       m_PasswordInputEditString, m_InputFieldStyle);
    // An empty code would open the menu with an empty field: such a setting never unlocks.
    const std::string code = Lower(Trim(Engine::BuildSettings::GetOr(ACCESS_CODE_SETTING, "")));
    if (!code.empty() && Lower(Trim(m_PasswordInputEditString)) == code) {
        m_HaveInputPassword = true;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    }
    if (GuiButton({0, 50 + 300 + 0.5f * BtnH, 0, BtnH}, "Send")) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
    }
}

void CheatCode::DrawCheatCodeList(float W, float H) {
    const float BtnH = ButtonSize().y;
    DrawRect({0, 0, W, H}, {0, 0, 0, 0.5f});
    if (GuiButton({20, 20, 0, BtnH}, "Close")) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
    }
    m_InputSearchString =
        Engine::Gui::TextField({W - 320, 20, 300, BtnH}, m_InputSearchString, m_InputFieldStyle);
    Engine::Gui::Label({W - 470, 20, 150, BtnH}, "Search", m_LabelTextStyle);
    Engine::Gui::Skin().verticalScrollbarWidth = 0.05f * W;

    const std::string search = Lower(m_InputSearchString);
    std::vector<CheatCodeParamPtr> shown;
    for (const CheatCodeParamPtr& entry : m_CheatCodeParamList) {
        if (search.empty() || Lower(entry->buttonText).find(search) != std::string::npos) {
            shown.push_back(entry);
        }
    }
    m_LastDrawnCount = shown.size();
    const float top = H - 0.9f * H;
    const float content = std::max(0.9f * H, 1.2f * BtnH * static_cast<float>(shown.size() + 7));
    m_ScrollviewVector2 =
        Engine::Gui::BeginScrollView({0, top, W, 0.9f * H}, m_ScrollviewVector2, {0, top, W, content});
    for (size_t i = 0; i < shown.size(); ++i) {
        DrawEntry(shown[i], i, W, H);
    }
    Engine::Gui::EndScrollView();
}

void CheatCode::DrawEntry(const CheatCodeParamPtr& entry, size_t row, float W, float H) {
    const float BtnH = ButtonSize().y;
    const Engine::RectF rowRect{0, H - 0.9f * H + 1.2f * BtnH * static_cast<float>(row), 0, BtnH};
    switch (entry->type) {
    case CheatCodeType::Button:
        if (GuiButton(rowRect, entry->buttonText)) {
            Invoke(*entry);
        }
        break;
    case CheatCodeType::ButtonWithInputText: {
        const size_t k = entry->inputParams.size();
        const float X = k < 2 ? 0.5f * W : 0.6666667f * W;
        Engine::RectF buttonRect = rowRect;
        buttonRect.x = X + 10;
        if (GuiButton(buttonRect, entry->buttonText)) {
            Invoke(*entry);
        }
        if (k == 0) {
            break;
        }
        std::vector<float> widths(k);
        float sum = 0;
        for (size_t j = 0; j < k; ++j) {
            const std::string label = entry->inputParams[j] ? entry->inputParams[j]->label + ": " : ": ";
            widths[j] = std::floor(m_LabelTextStyle.CalcSize(label).x);
            sum += widths[j];
        }
        const float field = std::max(
            0.0f, std::min(static_cast<float>(static_cast<int>(W) / 4), (X - sum) / static_cast<float>(k)));
        float cursor = X;
        for (size_t j = k; j-- > 0;) {
            cursor -= field;
            const std::shared_ptr<InputParam>& input = entry->inputParams[j];
            if (input) {
                input->value =
                    Engine::Gui::TextField({cursor, rowRect.y, field, BtnH}, input->value, m_InputFieldStyle);
            }
            cursor -= widths[j];
            if (input && !input->label.empty()) {
                Engine::Gui::Label({cursor, rowRect.y, widths[j], BtnH}, input->label + ": ",
                                   m_LabelTextStyle);
            }
        }
        break;
    }
    case CheatCodeType::ButtonWithDropdown: {
        DropdownParam& dropdown = entry->dropdownParam;
        const std::vector<std::string> empty;
        const std::vector<std::string>& options = dropdown.options ? *dropdown.options : empty;
        float widest = 0;
        for (const std::string& option : options) {
            widest =
                std::max(widest, m_ButtonStyle->CalcSize(options.size() > 10 ? option + "000" : option).x);
        }
        const float width = ClampWidth(widest, 3 * BtnH, 0.45f * W);
        const Engine::RectF button{0.5f * W, rowRect.y, width, BtnH};
        dropdown.dropdownRect = {button.x, button.y, button.w, button.h};
        if (Engine::Gui::Button(button, dropdown.isShowOption ? "Close" : dropdown.selected(),
                                *m_ButtonStyle)) {
            dropdown.isShowOption = !dropdown.isShowOption;
        }
        const std::string label = entry->buttonText + ": ";
        const float labelWidth = m_LabelTextStyle.CalcSize(label).x;
        Engine::Gui::Label({0.5f * W - labelWidth, rowRect.y, labelWidth, BtnH}, label, m_LabelTextStyle);
        if (dropdown.isShowOption) {
            DrawDropdownList(*entry, row);
        }
        break;
    }
    }
}

void CheatCode::DrawDropdownList(CheatCodeParam& entry, size_t row) {
    DropdownParam& dropdown = entry.dropdownParam;
    const size_t count = dropdown.options ? dropdown.options->size() : 0;
    if (count == 0) {
        return; // nothing to pick: the list draws empty
    }
    const Rect& button = dropdown.dropdownRect;
    const float optionHeight = 0.9f * button.height;
    const float fullHeight = optionHeight * static_cast<float>(count);
    const Engine::RectF list{button.x - m_ScrollviewVector2.x,
                             button.y + button.height - m_ScrollviewVector2.y, button.width,
                             std::min(10 * optionHeight, fullHeight)};
    // The entry is kept alive for the window's content even if a handler drops it.
    CheatCodeParamPtr keep = GetCheatCodeParam(entry.buttonText);
    Engine::Gui::Window(
        static_cast<int>(row), list,
        [&](int) {
            dropdown.scrollViewVector = Engine::Gui::BeginScrollView(
                {0, 0, button.width, list.h}, dropdown.scrollViewVector, {0, 0, button.width, fullHeight});
            Engine::Gui::Box({0, 0, button.width, std::max(button.height, fullHeight)}, "",
                             Engine::Gui::Skin().box);
            for (size_t j = 0; j < count && dropdown.options && j < dropdown.options->size(); ++j) {
                const Engine::GuiStyle& style = static_cast<int>(j) == dropdown.value
                                                    ? m_ButtonDropdownSelectedStyle
                                                    : m_ButtonDropdownButtonStyle;
                const std::string option = (*dropdown.options)[j];
                if (Engine::Gui::Button({0, optionHeight * static_cast<float>(j), button.width, optionHeight},
                                        option, style)) {
                    dropdown.isShowOption = false;
                    dropdown.value = static_cast<int>(j);
                    Invoke(entry);
                }
            }
            Engine::Gui::EndScrollView();
        },
        "");
}

} // namespace _TovikModules
