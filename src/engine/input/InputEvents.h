#pragma once
// What a platform hands the frame: pointer presses, moves and releases with a pointer id, keys,
// text input, pause/resume and quit, in the order they happened. Main thread only.
#include "engine/core/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

enum class KeyCode { LeftArrow, RightArrow, UpArrow, DownArrow, Space, Escape, Return, Backspace };
inline constexpr int KEY_CODE_COUNT = 8;

// Wheel: a mouse wheel (or a touchpad) turned by `wheel` notches.
enum class InputEventType { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text, Pause, Resume, Quit, Wheel };

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    // 0 is the mouse; touches count from 1.
    int pointerId = 0;
    // Mouse button for pointer events: 0 left (or a touch), 1 right, 2 middle.
    int button = 0;
    // Screen pixels of Application::Screen(), origin at the bottom left.
    Vector2 position;
    KeyCode key = KeyCode::Space;
    std::string text; // UTF-8, for Text
    Vector2 wheel;    // notches turned, for Wheel: y > 0 away from the user (the view moves up)

    static InputEvent Pointer(InputEventType type, Vector2 position, int button = 0, int pointerId = 0) {
        InputEvent e;
        e.type = type;
        e.position = position;
        e.button = button;
        e.pointerId = pointerId;
        return e;
    }
    static InputEvent Key(KeyCode key, bool down) {
        InputEvent e;
        e.type = down ? InputEventType::KeyDown : InputEventType::KeyUp;
        e.key = key;
        return e;
    }
    static InputEvent Wheel(Vector2 notches) {
        InputEvent e;
        e.type = InputEventType::Wheel;
        e.wheel = notches;
        return e;
    }
    static InputEvent Of(InputEventType type) {
        InputEvent e;
        e.type = type;
        return e;
    }
};

// A frame's events. Cleared, not freed, between frames: a steady frame allocates nothing here.
using InputEventQueue = std::vector<InputEvent>;

} // namespace Engine
