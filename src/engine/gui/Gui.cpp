/*
 * Draws immediate-mode controls through Dear ImGui, with all state held in the GuiState of the
 * current context. Each drawing call first asks Begin() whether a GUI frame can be used and
 * otherwise returns a neutral result: no press, or the caller's own text or offset. The hook that
 * Install adds calls End() in the Gui phase. Scroll areas and windows go on a container stack, so
 * they must close in reverse order of opening.
 */
#include "engine/gui/Gui.h"

#include "engine/gui/GuiState.h"

namespace Engine {
namespace {
GuiState& State() {
    return CurrentGuiState();
}
} // namespace

// A style with size 0 takes the skin's size, and the result is at least 1 even if the skin holds 0
// or less.
int GuiStyle::EffectiveFontSize() const {
    const int size = fontSize > 0 ? fontSize : State().skin.fontSize;
    return std::max(1, size);
}

// Works outside a GUI frame too, and then puts back the ImGui context that was current before. The
// text is measured without wrapping, rounded up and padded: an extent of 40.3 by 13 at size 13
// with padding 6 and 3 gives 53 by 19. Empty text still has the height of one line.
Vector2 GuiStyle::CalcSize(std::string_view text) const {
    GuiState& s = State();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    s.EnsureContext();
    const float size = s.FontPixels(*this);
    const ImVec2 extent = s.font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    if (!s.begun) {
        ImGui::SetCurrentContext(previous);
    }
    return {std::ceil(extent.x) + 2 * paddingX, std::ceil(std::max(extent.y, size)) + 2 * paddingY};
}

void Gui::Install() {
    GuiState& s = State();
    World& world = World::Get();
    // A world's teardown drops its hooks: replacing ours keeps exactly one in every case.
    if (s.hookId != 0) {
        world.RemoveFrameHook(s.hookId);
    }
    // The hook fetches the state when it runs instead of capturing `s`, so it uses the context
    // current at that time.
    s.hookId = world.AddFrameHook(FramePhase::Gui, [] { State().End(); });
    s.installed = true;
}

bool Gui::IsInstalled() {
    return State().installed;
}

GuiSkin& Gui::Skin() {
    return State().skin;
}

Color Gui::BackgroundColor() {
    return State().backgroundColor;
}

// Controls read the tint as they are issued, so a change does not affect those already drawn this
// frame.
void Gui::SetBackgroundColor(Color color) {
    State().backgroundColor = color;
}

bool Gui::Button(const RectF& rect, std::string_view text, const GuiStyle& style) {
    GuiState& s = State();
    // Written as a negated "greater than" so that a NaN size is refused along with zero and
    // negative ones.
    if (!s.Begin() || !(rect.w > 0) || !(rect.h > 0)) {
        return false;
    }
    s.PushControlId(GuiStyle::Kind::Button, rect);
    ImGui::SetCursorPos(s.Local(rect.x, rect.y));
    // The label is the same for every button, so the id pushed above has to tell them apart. ImGui
    // reports the press when the mouse is released over the button it went down on.
    const bool pressed = ImGui::InvisibleButton("##button", ImVec2(rect.w, rect.h));
    // These queries, and the rectangle below, refer to the last item submitted, so no other item
    // may come between.
    const bool held = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    // Collected with |= so that a later button that is not pressed does not erase an earlier
    // press.
    s.pressedThisFrame |= pressed;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    s.Drawn(min, max);
    Color fill = Tint(style.background, s.backgroundColor);
    // A held button is usually hovered too, so the stronger highlight is tested first.
    if (held) {
        fill = Lighter(fill, 1.5f);
    } else if (hovered) {
        fill = Lighter(fill, 1.2f);
    }
    // A fully transparent background skips only the fill; the text is still drawn and the button
    // still reacts.
    if (fill.a > 0) {
        ImGui::GetWindowDrawList()->AddRectFilled(min, max, ToU32(fill));
    }
    s.DrawText(min, max, text, style);
    return pressed;
}

// Submits no ImGui item, so it has no id and no pressed or hovered look, but its rectangle still
// goes to Drawn().
void Gui::Label(const RectF& rect, std::string_view text, const GuiStyle& style) {
    GuiState& s = State();
    if (!s.Begin() || !(rect.w > 0) || !(rect.h > 0)) {
        return;
    }
    auto [min, max] = s.ScreenRect(rect);
    s.Drawn(min, max);
    const Color fill = Tint(style.background, s.backgroundColor);
    if (fill.a > 0) {
        ImGui::GetWindowDrawList()->AddRectFilled(min, max, ToU32(fill));
    }
    s.DrawText(min, max, text, style);
}

void Gui::Box(const RectF& rect, std::string_view text, const GuiStyle& style) {
    Label(rect, text, style);
}

// The caller owns the text and must pass the returned string back in the next frame, or the edit
// is lost.
std::string Gui::TextField(const RectF& rect, std::string_view text, const GuiStyle& style) {
    GuiState& s = State();
    std::string edited(text);
    if (!s.Begin() || !(rect.w > 0) || !(rect.h > 0)) {
        return edited;
    }
    const float size = s.FontPixels(style);
    s.UseFont(style);
    const Color fill = Tint(style.background, s.backgroundColor);
    // ImGui makes the field as tall as the font plus twice this padding, so the text is centred in
    // the rectangle: height 30 and size 14 give 8 above and below. A font taller than the
    // rectangle gets no padding.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(style.paddingX, std::max(0.0f, (rect.h - size) * 0.5f)));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ToU32(fill));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ToU32(Lighter(fill, 1.2f)));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ToU32(Lighter(fill, 1.4f)));
    ImGui::PushStyleColor(ImGuiCol_Text, ToU32(style.textColor));
    s.PushControlId(GuiStyle::Kind::TextField, rect);
    ImGui::SetCursorPos(s.Local(rect.x, rect.y));
    ImGui::SetNextItemWidth(rect.w);
    ImGui::InputText("##field", &edited);
    s.Drawn(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::PopID();
    // Must match the four colours and one style variable pushed above, or they would leak into
    // later controls.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
    return edited;
}

// The area stays open on return, and its controls belong to it until EndScrollView.
Vector2 Gui::BeginScrollView(const RectF& position, Vector2 scroll, const RectF& view) {
    GuiState& s = State();
    if (!s.Begin()) {
        return scroll;
    }
    s.PushControlId(GuiStyle::Kind::Box, position);
    ImGui::SetCursorPos(s.Local(position.x, position.y));
    ImGui::GetStyle().ScrollbarSize = std::max(1.0f, s.skin.verticalScrollbarWidth);
    // Applies to the next window begun, so it has to come right before BeginChild.
    ImGui::SetNextWindowContentSize(ImVec2(std::max(0.0f, view.w), std::max(0.0f, view.h)));
    ImGui::BeginChild("##scroll", ImVec2(std::max(1.0f, position.w), std::max(1.0f, position.h)), false,
                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
    // The caller's offset wins when it differs from what the area holds and from what it was
    // handed last frame (it moved it itself); otherwise the wheel or the bar may have moved it.
    const ImGuiID area = ImGui::GetCurrentWindow()->ID;
    const auto last = s.scrollHandedBack.find(area);
    // If 40 was handed back last frame and the caller passes 40, the area's own offset stands; if
    // it passes 100, that is a move. An area not seen before counts as moved, so the caller's
    // starting offset is used.
    const bool callerMoved = last == s.scrollHandedBack.end() || std::fabs(last->second.x - scroll.x) > 0.5f ||
                             std::fabs(last->second.y - scroll.y) > 0.5f;
    if (callerMoved && std::fabs(ImGui::GetScrollX() - scroll.x) > 0.5f) {
        ImGui::SetScrollX(scroll.x);
    }
    if (callerMoved && std::fabs(ImGui::GetScrollY() - scroll.y) > 0.5f) {
        ImGui::SetScrollY(scroll.y);
    }
    s.Drawn(ImGui::GetCurrentWindow()->Pos,
            ImVec2(ImGui::GetCurrentWindow()->Pos.x + ImGui::GetCurrentWindow()->Size.x,
                   ImGui::GetCurrentWindow()->Pos.y + ImGui::GetCurrentWindow()->Size.y));
    s.containers.push_back({Container::Scroll, Vector2{view.x, view.y}});
    // ImGui applies a scroll request when the area next begins, so a caller that asks for 100 over
    // 40 still gets 40 here. Remembering 40 makes next frame's 40 count as unmoved, and the area
    // then reports 100.
    const Vector2 handed{ImGui::GetScrollX(), ImGui::GetScrollY()};
    s.scrollHandedBack[area] = handed;
    return handed;
}

// Tests `begun` rather than calling Begin(), so a stray call does not start a frame. Reading
// back() relies on the stack holding an entry while a frame is begun.
void Gui::EndScrollView() {
    GuiState& s = State();
    if (!s.begun) {
        return;
    }
    ImGui::SetCurrentContext(s.imgui);
    if (s.containers.back().first != Container::Scroll) {
        Debug::LogError("GUI: EndScrollView without an open scroll area");
        return;
    }
    s.CloseTop();
}

void Gui::Window(int id, const RectF& rect, const std::function<void(int)>& content, std::string_view title) {
    GuiState& s = State();
    if (!s.Begin()) {
        return;
    }
    // ImGui identifies a window by its whole name, so a new title or id makes a different window.
    const std::string name = std::string(title) + "##gui-window-" + std::to_string(id);
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
    ImGui::SetNextWindowSize(ImVec2(std::max(1.0f, rect.w), std::max(1.0f, rect.h)));
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav);
    // Done on each call, so of two overlapping windows the one issued later lies on top.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    s.Drawn(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.w, rect.y + rect.h));
    const size_t depth = s.containers.size();
    s.containers.push_back({Container::Window, Vector2{}});
    if (content) {
        Guarded([&] { content(id); });
    }
    // Closes the window and anything its content left open: from depth 1, the window makes 2 and a
    // scroll area without its end makes 3, so two entries are closed.
    while (s.containers.size() > depth) {
        s.CloseTop();
    }
}

bool Gui::WantsKeyboard() {
    return State().wantsKeyboard;
}

// The first test does not depend on position, so it also holds when the pointer has left the drawn
// areas.
bool Gui::WantsPointer() {
    const GuiState& s = State();
    return s.holdingControl || s.OverDrawn(Input::MousePosition());
}

} // namespace Engine
