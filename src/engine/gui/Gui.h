#pragma once
// The immediate-mode GUI: buttons, labels, text fields, boxes, scroll areas and floating windows
// placed in screen rectangles, issued from OnGUI (or a Gui frame hook) and drawn over everything
// else before present. A control reports a press in the call that draws it. Coordinates are pixels
// of Application::Screen(), origin at the top left, y down. It reads the frame's input events
// (pointer 0 or the first touch, keys, text), so scripted and headless runs can use it, and it
// says when it holds the keyboard or the pointer so the game can leave those alone. Calls outside
// a frame do nothing. Main thread only.
#include "engine/render/Renderer.h"
#include "engine/render/TextAnchor.h"
#include "engine/core/Vector.h"

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

struct GuiStyle {
    enum class Kind { Button, TextField, Label, Box };
    Kind kind = Kind::Box;
    int fontSize = 0; // pixels; 0 is the skin's default
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Color textColor{0.9f, 0.9f, 0.9f, 1};
    // The normal-state background, tinted by Gui::BackgroundColor(); fully transparent: none.
    Color background{0.25f, 0.25f, 0.25f, 1};
    float paddingX = 6; // on each side
    float paddingY = 3;

    // Width and height of `text` drawn in this style, padding included.
    Vector2 CalcSize(std::string_view text) const;
    // The font size this style draws at.
    int EffectiveFontSize() const;
};

// Copies of these are what callers change; the skin itself stays as made.
struct GuiSkin {
    GuiStyle button;
    GuiStyle textField;
    GuiStyle label;
    GuiStyle box;
    float verticalScrollbarWidth = 16;
    int fontSize = 13;
};

class Gui {
public:
    // Makes the GUI live in the current world: from now on it reads every frame's input, also in
    // frames that draw nothing (a press begun before a control appeared is no press on it).
    static void Install();
    static bool IsInstalled();

    static GuiSkin& Skin();
    static Color BackgroundColor();
    static void SetBackgroundColor(Color color);

    static bool Button(const RectF& rect, std::string_view text, const GuiStyle& style);
    static void Label(const RectF& rect, std::string_view text, const GuiStyle& style);
    static void Box(const RectF& rect, std::string_view text, const GuiStyle& style);
    // The field's text after this frame's editing.
    static std::string TextField(const RectF& rect, std::string_view text, const GuiStyle& style);

    // A scroll area showing `position` of the content rectangle `view`; controls issued until
    // EndScrollView use the content's coordinates. Returns the scroll offset after this frame.
    static Vector2 BeginScrollView(const RectF& position, Vector2 scroll, const RectF& view);
    static void EndScrollView();
    // A floating window above every other control; `content` draws in the window's coordinates.
    static void Window(int id, const RectF& rect, const std::function<void(int)>& content,
                       std::string_view title);

    // Whether the GUI holds the keyboard (a text field was being edited in the last frame), and
    // the pointer (it is over something the last frame drew, or holds a control): game code
    // leaves them alone then.
    static bool WantsKeyboard();
    static bool WantsPointer();
};

} // namespace Engine
