#pragma once
// The immediate GUI's state of one engine context: the library context, its font, the input it
// was fed, the containers of the frame being built and the rectangles the last frame drew. For the
// GUI module's own .cpp files (Gui.cpp, GuiState.cpp); main thread only.
#include "engine/gui/Gui.h"
#include "engine/core/Application.h"
#include "engine/store/BuildSettings.h"
#include "engine/core/Context.h"
#include "engine/core/Debug.h"
#include "engine/core/Guarded.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"
#include "engine/core/RegularFile.h"
#include "engine/gui/GuiRenderer.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Engine {

// Helpers of the GUI module's own files.
namespace GuiDetail {
// The font is rasterised once at this size and scaled per control.
inline constexpr float BASE_FONT_SIZE = 40;
// Input a frame could not take yet (a second press or release) waits; past this much of it the
// oldest goes.
inline constexpr size_t MAX_PENDING_EVENTS = 256;
// A font is read whole into memory: a cap keeps a device or a huge file in its place from
// exhausting it.
inline constexpr uintmax_t MAX_FONT_BYTES = 64 * MIB;

inline bool LooksLikeFont(const std::vector<char>& data) {
    if (data.size() < 12) {
        return false;
    }
    static constexpr std::array<std::array<unsigned char, 4>, 3> MAGIC{
        {{0x00, 0x01, 0x00, 0x00}, {'t', 'r', 'u', 'e'}, {'O', 'T', 'T', 'O'}}};
    return std::any_of(MAGIC.begin(), MAGIC.end(),
                       [&](const auto& m) { return std::memcmp(data.data(), m.data(), 4) == 0; });
}

inline ImU32 ToU32(Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

inline Color Tint(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

inline Color Lighter(Color c, float f) {
    return {std::min(1.0f, c.r * f + 0.03f), std::min(1.0f, c.g * f + 0.03f), std::min(1.0f, c.b * f + 0.03f),
            c.a};
}

inline GuiSkin MakeDefaultSkin() {
    GuiSkin skin;
    skin.fontSize = 24;
    skin.button.kind = GuiStyle::Kind::Button;
    skin.button.background = {0.22f, 0.24f, 0.28f, 1};
    skin.button.textColor = {0.92f, 0.92f, 0.92f, 1};
    skin.textField.kind = GuiStyle::Kind::TextField;
    skin.textField.alignment = TextAnchor::MiddleLeft;
    skin.textField.background = {0.08f, 0.08f, 0.09f, 1};
    skin.textField.textColor = {1, 1, 1, 1};
    skin.textField.paddingX = 3;
    skin.label.kind = GuiStyle::Kind::Label;
    skin.label.alignment = TextAnchor::MiddleLeft;
    skin.label.background = {0, 0, 0, 0};
    skin.label.paddingX = 2;
    skin.label.paddingY = 1;
    skin.box.kind = GuiStyle::Kind::Box;
    skin.box.background = {0.1f, 0.1f, 0.1f, 0.85f};
    return skin;
}

enum class Container { Root, Scroll, Window };
} // namespace GuiDetail

using namespace GuiDetail; // this header is the module's own, included by its .cpp files only

struct GuiState final : GuiRendererClient {
    ImGuiContext* imgui = nullptr;
    ImFont* font = nullptr;
    std::vector<char> fontData; // the atlas reads from it while it lives
    IGuiRenderer* attached = nullptr;
    int hookId = 0;
    bool installed = false;
    bool begun = false;
    bool wantsKeyboard = false;
    bool holdingControl = false;
    // Screen rectangles of what this frame drew, and of what the last one drew: a pointer over
    // them is the GUI's.
    std::vector<ImVec4> drawnRects;
    std::vector<ImVec4> lastRects;
    bool pressedThisFrame = false;
    bool settlePress = false;
    // A control's identity across frames is its kind and rectangle (in its container), so a
    // control that replaces another in a later frame never inherits its press or its editing.
    std::unordered_map<ImGuiID, int> seenIds;
    ImGuiWindow* root = nullptr;
    std::vector<InputEvent> pending;
    // Each scroll area's offset as handed back last frame: a caller that hands it back unchanged
    // leaves the area where the wheel or its bar moved it.
    std::map<ImGuiID, Vector2> scrollHandedBack;
    std::vector<std::pair<Container, Vector2>> containers; // with each one's content origin
    Color backgroundColor{1, 1, 1, 1};
    GuiSkin skin = MakeDefaultSkin();

    // The game's colliders ask whether a press is the GUI's through the input, which knows no GUI.
    GuiState() { Input::SetPointerClaim(&Gui::WantsPointer); }
    GuiState(const GuiState&) = delete;
    GuiState& operator=(const GuiState&) = delete;

    ~GuiState() {
        if (!imgui) {
            return;
        }
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(imgui);
        if (attached) {
            attached->DetachGui(*this);
        }
        ImGui::DestroyContext(imgui);
        ImGui::SetCurrentContext(previous == imgui ? nullptr : previous);
    }

    void RendererGone(IGuiRenderer& renderer) override {
        if (&renderer != attached) {
            return;
        }
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(imgui);
        attached->DetachGui(*this);
        attached = nullptr;
        ImGui::SetCurrentContext(previous);
    }

    void EnsureContext() {
        if (imgui) {
            ImGui::SetCurrentContext(imgui);
            return;
        }
        imgui = ImGui::CreateContext();
        ImGui::SetCurrentContext(imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.ConfigInputTextCursorBlink = false; // repeatable screenshots
        io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(KeyCode::LeftArrow);
        io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(KeyCode::RightArrow);
        io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(KeyCode::UpArrow);
        io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(KeyCode::DownArrow);
        io.KeyMap[ImGuiKey_Space] = static_cast<int>(KeyCode::Space);
        io.KeyMap[ImGuiKey_Escape] = static_cast<int>(KeyCode::Escape);
        io.KeyMap[ImGuiKey_Enter] = static_cast<int>(KeyCode::Return);
        io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(KeyCode::Backspace);
        ImGuiStyle& style = ImGui::GetStyle();
        style.WindowPadding = ImVec2(0, 0);
        style.WindowBorderSize = 0;
        style.ChildBorderSize = 0;
        style.WindowRounding = 0;
        style.FrameRounding = 0;
        style.ScrollbarRounding = 0;
        style.GrabRounding = 0;
        style.ItemSpacing = ImVec2(0, 0);
        style.WindowMinSize = ImVec2(1, 1);
        LoadFont(io);
    }

    void LoadFont(ImGuiIO& io) {
        const std::string path = BuildSettings::GetOr("gui.font_file", "");
        if (!path.empty()) {
            std::string error;
            if (std::optional<std::string> bytes = ReadRegularFile(path, MAX_FONT_BYTES, error)) {
                fontData.assign(bytes->begin(), bytes->end());
            }
            if (LooksLikeFont(fontData)) {
                ImFontConfig config;
                config.FontDataOwnedByAtlas = false;
                font = io.Fonts->AddFontFromMemoryTTF(fontData.data(), static_cast<int>(fontData.size()),
                                                      BASE_FONT_SIZE, &config);
            }
            if (!font || !io.Fonts->Build()) {
                Debug::LogWarning("GUI: the font file " + path +
                                  " could not be read; the built-in font is used");
                io.Fonts->Clear();
                font = nullptr;
            }
        }
        if (!font) {
            font = io.Fonts->AddFontDefault();
            io.Fonts->Build();
        }
    }

    float FontPixels(const GuiStyle& style) const { return static_cast<float>(style.EffectiveFontSize()); }

    void FeedInput(ImGuiIO& io) {
        const float height = static_cast<float>(Application::Screen().height);
        for (const InputEvent& e : World::Get().FrameEvents()) {
            if (e.type != InputEventType::Pause && e.type != InputEventType::Resume &&
                e.type != InputEventType::Quit) {
                pending.push_back(e);
            }
        }
        if (pending.size() > MAX_PENDING_EVENTS) {
            pending.erase(pending.begin(), pending.end() - static_cast<std::ptrdiff_t>(MAX_PENDING_EVENTS));
        }
        // The library samples button and key state once a frame: a press and its release in one
        // frame would be lost, so each frame takes at most one change of each.
        bool pointerChanged = false;
        const bool settle = settlePress;
        settlePress = false;
        std::array<bool, KEY_CODE_COUNT> keyChanged{};
        size_t taken = 0;
        for (; taken < pending.size(); ++taken) {
            const InputEvent& e = pending[taken];
            const bool primary = (e.pointerId == 0 || e.pointerId == 1) && e.button == 0;
            const ImVec2 at(e.position.x, height - e.position.y);
            if (e.type == InputEventType::PointerMove) {
                if (primary) {
                    io.MousePos = at;
                }
            } else if (e.type == InputEventType::PointerDown || e.type == InputEventType::PointerUp) {
                if (!primary) {
                    continue;
                }
                if (pointerChanged) {
                    break;
                }
                io.MousePos = at;
                if (settle && e.type == InputEventType::PointerDown) {
                    break;
                }
                io.MouseDown[0] = e.type == InputEventType::PointerDown;
                pointerChanged = true;
            } else if (e.type == InputEventType::KeyDown || e.type == InputEventType::KeyUp) {
                const auto index = static_cast<size_t>(e.key);
                if (index >= keyChanged.size()) {
                    continue;
                }
                if (keyChanged[index]) {
                    break;
                }
                io.KeysDown[index] = e.type == InputEventType::KeyDown;
                keyChanged[index] = true;
            } else if (e.type == InputEventType::Text) {
                io.AddInputCharactersUTF8(e.text.c_str());
            } else if (e.type == InputEventType::Wheel) {
                io.MouseWheel += e.wheel.y;
                io.MouseWheelH += e.wheel.x;
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    }

    // Starts this frame's GUI on the first call of the frame; false outside a frame.
    bool Begin() {
        if (!World::Get().InFrame()) {
            return false;
        }
        if (begun) {
            ImGui::SetCurrentContext(imgui);
            return true;
        }
        EnsureContext();
        IGuiRenderer* target = dynamic_cast<IGuiRenderer*>(World::Get().Renderer());
        if (target != attached) {
            if (attached) {
                attached->DetachGui(*this);
            }
            attached = target;
        }
        if (attached) {
            attached->BeginGuiFrame(*this);
        }
        ImGuiIO& io = ImGui::GetIO();
        const ScreenInfo& screen = Application::Screen();
        io.DisplaySize = ImVec2(static_cast<float>(std::max(1, screen.width)),
                                static_cast<float>(std::max(1, screen.height)));
        io.DeltaTime = std::max(Time::UnscaledDeltaTime(), 1.0f / 600.0f);
        FeedInput(io);
        ImGui::GetStyle().ScrollbarSize = std::max(1.0f, skin.verticalScrollbarWidth);
        ImGui::NewFrame();
        begun = true;
        pressedThisFrame = false;
        seenIds.clear();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##gui-root", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
        root = ImGui::GetCurrentWindow();
        containers.assign(1, {Container::Root, Vector2{}});
        return true;
    }

    void CloseTop() {
        const Container top = containers.back().first;
        containers.pop_back();
        if (top == Container::Scroll) {
            ImGui::EndChild();
            ImGui::PopID();
        } else {
            ImGui::End();
        }
    }

    void End() {
        if (!Begin()) {
            return;
        }
        if (containers.size() > 1) {
            Debug::LogError("GUI: a scroll area or window was left open in this frame; closed");
        }
        while (containers.size() > 1) {
            CloseTop();
        }
        ImGuiContext& g = *imgui;
        holdingControl = ImGui::IsAnyItemActive();
        lastRects.swap(drawnRects);
        drawnRects.clear();
        wantsKeyboard =
            g.WantTextInputNextFrame == 1 || (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId);
        CloseTop();
        ImGui::Render();
        begun = false;
        // The library finds the control under the pointer from the last frame's windows; a press
        // often closes a floating window (a picked option), so a press right after one waits a
        // frame, until the windows of the frame after it are known.
        settlePress = pressedThisFrame;
        if (attached) {
            attached->RenderGui(*ImGui::GetDrawData());
        }
    }

    void PushControlId(GuiStyle::Kind kind, const RectF& rect) {
        struct Key {
            int kind;
            float x, y, w, h;
        } key{static_cast<int>(kind), rect.x, rect.y, rect.w, rect.h};
        ImGuiID id = ImHashData(&key, sizeof key);
        // Two alike controls in one container tell apart by their order.
        if (const int seen = seenIds[id]++; seen > 0) {
            id = ImHashData(&seen, sizeof seen, id);
        }
        ImGui::PushID(static_cast<int>(id));
    }

    // The window-local cursor position of a point in the current container's coordinates.
    ImVec2 Local(float x, float y) const {
        const Vector2 origin = containers.back().second;
        return ImVec2(x - origin.x, y - origin.y);
    }

    void UseFont(const GuiStyle& style) { ImGui::SetWindowFontScale(FontPixels(style) / font->FontSize); }

    void DrawText(const ImVec2& min, const ImVec2& max, std::string_view text, const GuiStyle& style) {
        if (text.empty()) {
            return;
        }
        const float size = FontPixels(style);
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
        const int anchor = static_cast<int>(style.alignment);
        const int column = anchor % 3; // left, centre, right
        const int row = anchor / 3;    // upper, middle, lower
        ImVec2 at(min.x + style.paddingX, min.y + style.paddingY);
        if (column == 1) {
            at.x = min.x + ((max.x - min.x) - extent.x) * 0.5f;
        } else if (column == 2) {
            at.x = max.x - style.paddingX - extent.x;
        }
        if (row == 1) {
            at.y = min.y + ((max.y - min.y) - extent.y) * 0.5f;
        } else if (row == 2) {
            at.y = max.y - style.paddingY - extent.y;
        }
        const ImVec4 clip(min.x, min.y, max.x, max.y);
        ImGui::GetWindowDrawList()->AddText(font, size, ImVec2(std::floor(at.x), std::floor(at.y)),
                                            ToU32(style.textColor), text.data(), text.data() + text.size(), 0,
                                            &clip);
    }

    // The screen rectangle of `rect` in the current container, without submitting an item.
    // Notes a drawn screen rectangle, as much of it as its window shows.
    void Drawn(ImVec2 min, ImVec2 max) {
        const ImVec4 clip = ImGui::GetCurrentWindow()->ClipRect.ToVec4();
        const ImVec4 r(std::max(min.x, clip.x), std::max(min.y, clip.y), std::min(max.x, clip.z),
                       std::min(max.y, clip.w));
        if (r.x < r.z && r.y < r.w) {
            drawnRects.push_back(r);
        }
    }

    bool OverDrawn(Vector2 screenPoint) const {
        const float y = static_cast<float>(Application::Screen().height) - screenPoint.y;
        return std::any_of(lastRects.begin(), lastRects.end(), [&](const ImVec4& r) {
            return screenPoint.x >= r.x && screenPoint.x < r.z && y >= r.y && y < r.w;
        });
    }

    std::pair<ImVec2, ImVec2> ScreenRect(const RectF& rect) {
        ImGui::SetCursorPos(Local(rect.x, rect.y));
        const ImVec2 min = ImGui::GetCursorScreenPos();
        return {min, ImVec2(min.x + rect.w, min.y + rect.h)};
    }
};

// The current context's GUI state, made on first use.
GuiState& CurrentGuiState();

} // namespace Engine
