/*
 * Keeps the debug menu's entries in one ordered list and tracks whether the menu is hidden, asking
 * for the code or open. Awake hooks up logging and registers the built-in entries; from then on
 * Update counts corner taps until the gesture calls SetCheatCodeState, which notifies listeners
 * and switches the game's input dispatcher. Entries are shared pointers whose label is also their
 * lookup key, and handlers receive their own entry so they can rewrite that label. Field entries
 * of a class move between the visible list and a map of hidden ones.
 */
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
#include "debug/CheatCodeText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace _TovikModules {

namespace {

using CheatCodeText::Trim;

// Succeeds only if the whole trimmed text is a number: "1.5" parses, while "1.5x" stops at the x
// and gives nullopt. The plus sign is removed first because from_chars rejects it. "inf" and "nan"
// do parse, so a caller that needs a finite value must test for it.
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

// The error text of the Time Scale entry spells this limit out as 100, so change both together.
constexpr float MAX_TIME_SCALE = 100;

} // namespace

// A listener added during a run is first called by the next Invoke, and clearing the list from a
// listener does not stop the rest of the current run.
void ActionList::Invoke() const {
    // A listener may add listeners while the list runs: walk a copy.
    const auto listeners = m_Listeners;
    for (const auto& listener : listeners) {
        // Calling an empty std::function would throw, so empty listeners are skipped.
        if (listener) {
            Engine::Guarded(listener);
        }
    }
}

// Labels are unique among visible entries at the time of adding: an entry with the same label is
// dropped and the new one goes to the end. The removal must come before buttonText is moved from.
// The returned pointer is shared with the list, so callers fill in the handler and parameters
// after the entry is already registered.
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

// Matches the label as it reads now, not as it was registered: once "Show FPS" has turned into
// "Hide FPS", only the new text finds it. Null when nothing matches.
CheatCodeParamPtr CheatCode::GetCheatCodeParam(std::string_view buttonText) const {
    for (const auto& entry : m_CheatCodeParamList) {
        if (entry->buttonText == buttonText) {
            return entry;
        }
    }
    return nullptr;
}

// The view must not point into the label of a listed entry, since that entry may be freed while
// later ones are still being compared. No match changes nothing.
void CheatCode::RemoveCheatCodeButtonByName(std::string_view buttonText) {
    std::erase_if(m_CheatCodeParamList,
                  [&](const CheatCodeParamPtr& e) { return e->buttonText == buttonText; });
}

// The label begins with "Toggle ", not with the class prefix, so ToggleClassParam leaves this
// switch visible when it hides the fields. The first press normally hides them, and the label then
// ends in ": False".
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

// The hidden list doubles as the flag: non-empty means the fields are hidden now. A class with no
// field entries therefore returns false on every call.
bool CheatCode::ToggleClassParam(const std::string& className) {
    auto& hidden = dictionaryCheatCodeFromObject[className];
    if (!hidden.empty()) {
        m_CheatCodeParamList.insert(m_CheatCodeParamList.end(), hidden.begin(), hidden.end());
        hidden.clear();
        return true;
    }
    // The slash keeps similar names apart: "Game/" matches "Game/level" but not "GameMode/level".
    const std::string prefix = className + "/";
    std::vector<CheatCodeParamPtr> moved;
    // The predicate runs once per entry, so each match is copied to moved exactly once; that copy
    // keeps the entry alive after the list drops it.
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

// The new state is stored before any listener runs, so listeners can read it from
// showCheatCodeState(). State listeners run even if the state did not change, and setting Hide
// runs the close listeners even if the menu was already hidden.
void CheatCode::SetCheatCodeState(ShowCheatCodeState state) {
    const ShowCheatCodeState old = m_ShowCheatCodeState;
    m_ShowCheatCodeState = state;
    onCheatCodeStateChange.Invoke();
    if (state == ShowCheatCodeState::Hide) {
        ToggleEventSystem(true);
        onCheatCodeClose.Invoke();
    }
    // Opening means leaving Hide, for the prompt or for the list. Going from the prompt to the
    // list fires only the state change, so open listeners run once per opening.
    if (state != old && old == ShowCheatCodeState::Hide) {
        haveOpenedCheatCode = true;
        ToggleEventSystem(false);
        onCheatCodeOpen.Invoke();
    }
}

// An installed switch replaces the lookup entirely. Otherwise the dispatcher that was disabled is
// remembered, so that the same one is enabled again; the search of the world is the fallback when
// none is remembered or it is gone.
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
    // Zero means not computed yet. A 1080 pixel wide screen gives 40; a 200 pixel one gives 7,
    // raised to 8. The result is kept until ResetStatics, even if the screen size changes.
    if (s_FontSize == 0) {
        // Never below a readable size, whatever the screen.
        s_FontSize = std::max(8, Engine::Application::Screen().width / 27);
    }
    return s_FontSize;
}

// Ten font sizes wide and two high: 400 by 80 at a font size of 40.
Engine::Vector2 CheatCode::ButtonSize() {
    const float size = static_cast<float>(FontSize());
    return {10 * size, 2 * size};
}

// Also drops the installed event system switch. Styles a menu has already built keep their old
// font size.
void CheatCode::ResetStatics() {
    s_FontSize = 0;
    s_EventSystemSwitch = {};
}

// m_ButtonStyle doubles as the "already built" flag, which is why it alone is optional. Later
// changes to the skin are not picked up.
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
    // Copied after the font size is set, so the selected row differs from a button only in text
    // colour and alignment.
    m_ButtonDropdownSelectedStyle = *m_ButtonStyle;
    m_ButtonDropdownSelectedStyle.textColor = {0, 1, 1, 1};
    m_ButtonDropdownSelectedStyle.alignment = Engine::TextAnchor::MiddleLeft;
    m_InputFieldStyle = skin.textField;
    m_InputFieldStyle.fontSize = FontSize();
    // Light fields with dark text: they read on the dimmed game and on the dark menu alike.
    m_InputFieldStyle.background = {0.93f, 0.94f, 0.97f, 1};
    m_InputFieldStyle.textColor = {0.07f, 0.08f, 0.14f, 1};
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
        // The handler captures the shared buffer, not the viewer, so a message logged after the
        // viewer is destroyed still has somewhere to go.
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
    // Zero means no handler was registered, as when Awake found no viewer. Resetting it makes a
    // second call harmless.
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
        // Read back after the switch, so the label names what the next press will do.
        self.buttonText = object.activeSelf() ? "Hide FPS" : "Show FPS";
    });
    AddCheatCodeButton("Toggle Debug Log", [](CheatCodeParam& self) {
        using Engine::Debug;
        using Engine::LogType;
        // Holds the state after this press: a filter at Warning opens up to Log and stores 1, any
        // other filter becomes Warning and stores 0.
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
            // The finite test is needed because "nan" parses and would pass both range
            // comparisons. Zero is accepted, and a missing input field counts as empty text and
            // lands here too.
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
                           // One minus the value swaps 0 and 1. It is worked out in 64 bits
                           // because a stored INT_MIN would overflow int; the clamp then gives
                           // INT_MAX.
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
        // An empty path is how SaveRecording reports that there was nothing to save. The menu
        // closes either way.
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

// Counts consecutive releases in the enabled corners, each the outer 20% of the width and height,
// with y growing upwards. On a 1000 by 2000 screen the top right corner is x above 800 and y above
// 1600. Enabled corners may be mixed and there is no time limit, but one release elsewhere starts
// the count again.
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
    // old is the number of earlier taps, so 2 means the third tap and 7 the eighth. In the editor,
    // or once the code has been entered, the third tap opens the list; otherwise counting goes on
    // to the eighth, which opens the prompt.
    const int old = m_TestIndex++;
    const bool direct = m_HaveInputPassword || Engine::Application::IsEditor();
    if (old == 2 && direct) {
        m_TestIndex = 0;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    } else if (old == 7) {
        m_TestIndex = 0;
        // direct can be true here only if it became so after the third tap.
        SetCheatCodeState(direct ? ShowCheatCodeState::ShowCheatCode : ShowCheatCodeState::ShowPasswordInput);
    }
}

} // namespace _TovikModules
