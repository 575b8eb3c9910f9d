// The debug menu drawn with the immediate GUI: the password panel, the entry list, drop-downs.
#include "debug/CheatCode.h"

#include "debug/CheatCodeText.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/gui/Gui.h"
#include "engine/store/BuildSettings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace _TovikModules {
namespace {

using CheatCodeText::Lower;
using CheatCodeText::Trim;

// The platform's clamp: below the low bound gives the low bound, else above the high one gives the
// high one, so a low bound above the high one is still an answer (the low one).
float ClampWidth(float value, float low, float high) {
    // Each branch is floored at zero, so a width is never negative. The low bound is tested first:
    // with bounds 480 and 450 a value of 460 gives 480, while 500 passes the first test and gives
    // 450.
    if (value < low) {
        return std::max(0.0f, low);
    }
    if (value > high) {
        return std::max(0.0f, high);
    }
    return std::max(0.0f, value);
}

} // namespace

// Returns the text unchanged when it fits the width, else cuts from the end until the rest plus
// three dots fits. When nothing fits, as with a negative width, the text is used up and "..."
// alone comes back, which can be wider than the width asked for.
std::string CheatCode::Ellipsised(std::string_view text, const Engine::GuiStyle& style, float width) {
    if (style.CalcSize(text).x <= width) {
        return std::string(text);
    }
    std::string cut(text);
    while (!cut.empty()) {
        // Whole characters only: back over UTF-8 continuation bytes.
        do {
            cut.pop_back();
        } while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        // A lead byte whose continuation bytes have just gone is dropped as well, so half a
        // character is never measured or drawn.
        if (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0xC0) {
            cut.pop_back();
        }
        if (style.CalcSize(cut + "...").x <= width) {
            break;
        }
    }
    return cut + "...";
}

// ---- drawing -----------------------------------------------------------------------------------

bool CheatCode::GuiButton(Engine::RectF rect, std::string_view text, const Engine::GuiStyle* style) {
    Engine::RectF used;
    return GuiButton(rect, text, style, used);
}

// A width of 0 asks for automatic sizing, and x = 0 together with it asks for centring; any other
// width is used as given. outRect receives the rectangle really used, set before the button is
// drawn. A null style means the menu's button style.
bool CheatCode::GuiButton(Engine::RectF rect, std::string_view text, const Engine::GuiStyle* style,
                          Engine::RectF& outRect) {
    InitGuiParams();
    outRect = rect;
    const Engine::GuiStyle& used = style ? *style : *m_ButtonStyle;
    std::string shown(text);
    if (outRect.w == 0) {
        const float W = static_cast<float>(Engine::Application::Screen().width);
        // A long label would run off the screen: the button stops at its edge (short of the
        // list's scroll bar) and the label is cut with an ellipsis.
        const float room = std::max(0.0f, W * (1 - SCROLLBAR_SHARE) - outRect.x);
        // The 50 is padding around the label. On a 1080 wide screen a label 200 wide gives a
        // button 250 wide, and with x = 0 it starts at 540 - 125 = 415.
        outRect.w = used.CalcSize(text).x + 50;
        if (outRect.w > room) {
            // Cut to the room there is, from the left edge: centred it would reach under the bar.
            outRect.w = room;
            // The same 50 of padding is taken off again, so label and dots fit inside the
            // shortened button.
            shown = Ellipsised(text, used, room - 50);
        } else if (outRect.x == 0) {
            outRect.x = static_cast<float>(Engine::Application::Screen().width / 2) - outRect.w / 2;
        }
    }
    return Engine::Gui::Button(outRect, shown, used);
}

// The background colour is global GUI state, so it is put back afterwards; otherwise all that is
// drawn later would take the tint.
void CheatCode::DrawRect(Engine::RectF position, Engine::Color color, std::string_view content) {
    const Engine::Color saved = Engine::Gui::BackgroundColor();
    Engine::Gui::SetBackgroundColor(color);
    Engine::Gui::Box(position, content, m_TextureStyle);
    Engine::Gui::SetBackgroundColor(saved);
}

// Runs an entry's handler in the middle of a GUI pass. Exceptions stop here and are logged,
// because one that escaped would skip the EndScrollView calls of the drawing code further up. An
// entry without a handler does nothing.
void CheatCode::Invoke(CheatCodeParam& entry) {
    if (!entry.action) {
        return;
    }
    // Copied first: a handler may relabel or drop its own entry.
    const std::string label = entry.buttonText;
    // The handler is run from a copy, so it stays valid even when it replaces the action of its
    // own entry.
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
    // The styles have to be set up before either panel is drawn, since both use them directly.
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

// Draws the code field at the top and an invisible button over the lower three quarters of the
// screen, so a tap there closes the panel. The button is drawn with a clear background colour,
// which is restored before the field is drawn.
void CheatCode::DrawPasswordInput(float W, float H) {
    const float BtnH = ButtonSize().y;
    const Engine::Color saved = Engine::Gui::BackgroundColor();
    Engine::Gui::SetBackgroundColor({0, 0, 0, 0});
    if (Engine::Gui::Button({0, 0.25f * H, W, 0.75f * H}, "", *m_ButtonStyle)) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
    }
    Engine::Gui::SetBackgroundColor(saved);

    // The field is half the screen wide and centred: at 1080 it starts at 270 and is 540 wide. It
    // ends at y = 350, and the Send button below starts half a button height under that.
    m_PasswordInputEditString = Engine::Gui::TextField({(W - W * 0.5f) * 0.5f, 50, W * 0.5f, 300},
                                                       m_PasswordInputEditString, m_InputFieldStyle);
    // An empty code would open the menu with an empty field: such a setting never unlocks.
    const std::string code = Lower(Trim(Engine::BuildSettings::GetOr(ACCESS_CODE_SETTING, "")));
    // The comparison is made on every pass, so the menu opens as soon as the typed text matches,
    // without Send. Case and surrounding white space make no difference on either side.
    if (!code.empty() && Lower(Trim(m_PasswordInputEditString)) == code) {
        m_HaveInputPassword = true;
        SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    }
    if (GuiButton({0, 50 + 300 + 0.5f * BtnH, 0, BtnH}, "Send")) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
    }
}

// Draws the dimmed backdrop, the Close button, the search field and then the matching entries in a
// scroll view over the lower 90% of the screen. Pressing Close only changes the state; the rest of
// this pass is still drawn.
void CheatCode::DrawCheatCodeList(float W, float H) {
    const float BtnH = ButtonSize().y;
    DrawRect({0, 0, W, H}, {0, 0, 0, 0.5f});
    if (GuiButton({20, 20, 0, BtnH}, "Close")) {
        SetCheatCodeState(ShowCheatCodeState::Hide);
    }
    m_InputSearchString =
        Engine::Gui::TextField({W - 320, 20, 300, BtnH}, m_InputSearchString, m_InputFieldStyle);
    Engine::Gui::Label({W - 470, 20, 150, BtnH}, "Search", m_LabelTextStyle);
    Engine::Gui::Skin().verticalScrollbarWidth = SCROLLBAR_SHARE * W;

    // Both sides are lower-cased, so the search ignores case and matches any part of a label. An
    // empty search lists everything.
    const std::string search = Lower(m_InputSearchString);
    // The rows are drawn from this separate list, so a handler that adds or removes menu entries
    // does not disturb the loop below.
    std::vector<CheatCodeParamPtr> shown;
    for (const CheatCodeParamPtr& entry : m_CheatCodeParamList) {
        if (search.empty() || Lower(entry->buttonText).find(search) != std::string::npos) {
            shown.push_back(entry);
        }
    }
    m_LastDrawnCount = shown.size();
    const float top = H - 0.9f * H;
    // Rows are 1.2 button heights apart, and seven spare rows leave scroll space under the last
    // one. With buttons 80 high, 20 entries give 96 * 27 = 2592; a short list is stretched to the
    // height of the view.
    const float content = std::max(0.9f * H, 1.2f * BtnH * static_cast<float>(shown.size() + 7));
    // The content starts at the same top as the view, so an unscrolled row has the same
    // coordinates in the content as on the screen. DrawEntry computes its row positions from that
    // same top, and the two must stay in step.
    m_ScrollviewVector2 =
        Engine::Gui::BeginScrollView({0, top, W, 0.9f * H}, m_ScrollviewVector2, {0, top, W, content});
    for (size_t i = 0; i < shown.size(); ++i) {
        DrawEntry(shown[i], i, W, H);
    }
    Engine::Gui::EndScrollView();
}

void CheatCode::DrawEntry(const CheatCodeParamPtr& entry, size_t row, float W, float H) {
    const float BtnH = ButtonSize().y;
    // The zero x and width make GuiButton size the button to its label and centre it.
    const Engine::RectF rowRect{0, H - 0.9f * H + 1.2f * BtnH * static_cast<float>(row), 0, BtnH};
    switch (entry->type) {
    case CheatCodeType::Button:
        if (GuiButton(rowRect, entry->buttonText)) {
            Invoke(*entry);
        }
        break;
    case CheatCodeType::ButtonWithInputText: {
        const size_t k = entry->inputParams.size();
        // X divides the row: the input fields end there and the button starts 10 to its right. Two
        // or more inputs get two thirds of the width instead of half.
        const float X = k < 2 ? 0.5f * W : 0.6666667f * W;
        Engine::RectF buttonRect = rowRect;
        buttonRect.x = X + 10;
        // The button comes before the fields, so the handler sees the values left by the previous
        // pass.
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
        // The fields share what the labels leave, up to a quarter of the screen each and never
        // below zero. At W = 1080 with two labels 100 wide, X is 720 and each field gets min(270,
        // 520 / 2) = 260.
        const float field = std::max(
            0.0f, std::min(static_cast<float>(static_cast<int>(W) / 4), (X - sum) / static_cast<float>(k)));
        float cursor = X;
        // Placed from right to left, starting at X. In the example above the second field covers
        // 460 to 720 and its label 360 to 460, then the first field 100 to 360 and its label 0 to
        // 100.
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
            // A list of more than ten options has to scroll, as ten rows are shown at most, so its
            // labels are measured with three extra digits of width.
            widest =
                std::max(widest, m_ButtonStyle->CalcSize(options.size() > 10 ? option + "000" : option).x);
        }
        const float width = ClampWidth(widest, 3 * BtnH, 0.45f * W);
        const Engine::RectF button{0.5f * W, rowRect.y, width, BtnH};
        dropdown.dropdownRect = {button.x, button.y, button.w, button.h};
        // The flag is flipped before it is tested below, so the list appears or goes in the same
        // pass as the press.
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
    // The button's rectangle is in scroll content coordinates; taking off the scroll offset gives
    // its place on the screen. The list hangs from its lower edge. For a button 80 high an option
    // takes 72, so 15 options need 1080 and the window stops at 720.
    const Engine::RectF list{button.x - m_ScrollviewVector2.x,
                             button.y + button.height - m_ScrollviewVector2.y, button.width,
                             std::min(10 * optionHeight, fullHeight)};
    // The entry is kept alive for the window's content even if a handler drops it.
    CheatCodeParamPtr keep = GetCheatCodeParam(entry.buttonText);
    // The row number serves as window id, which keeps several open lists apart.
    Engine::Gui::Window(
        static_cast<int>(row), list,
        [&](int) {
            dropdown.scrollViewVector = Engine::Gui::BeginScrollView(
                {0, 0, button.width, list.h}, dropdown.scrollViewVector, {0, 0, button.width, fullHeight});
            Engine::Gui::Box({0, 0, button.width, std::max(button.height, fullHeight)}, "",
                             Engine::Gui::Skin().box);
            // The options are tested again at each step because the handler run below may replace
            // or shorten them.
            for (size_t j = 0; j < count && dropdown.options && j < dropdown.options->size(); ++j) {
                const Engine::GuiStyle& style = static_cast<int>(j) == dropdown.value
                                                    ? m_ButtonDropdownSelectedStyle
                                                    : m_ButtonDropdownButtonStyle;
                const std::string option = (*dropdown.options)[j];
                if (Engine::Gui::Button({0, optionHeight * static_cast<float>(j), button.width, optionHeight},
                                        option, style)) {
                    // The list is closed and the choice stored before the handler runs, so the
                    // handler reads the new value.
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
