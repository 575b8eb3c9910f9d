#pragma once
// Pointer and key state as the frame sees it. Back ends (and tests) feed changes in; a change
// made between frames belongs to the next frame, so "down this frame" is never missed.
#include "engine/input/InputEvents.h"
#include "engine/core/Vector.h"

namespace Engine {

class Input {
public:
    // Screen pixels of Application::Screen(), origin at the bottom left.
    static Vector2 MousePosition();
    // Buttons: 0 left (or a touch), 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // This frame's events as the platform reported them (pointer ids, text input, ...).
    static const InputEventQueue& Events();

    static void SetMousePosition(Vector2 position);
    static void SetMouseButton(int button, bool down);
    static void SetKey(KeyCode key, bool down);
    static void Reset();

    // Whether an overlay drawn over the game (the immediate GUI) holds the pointer, so a press
    // there is not the game's. The overlay's module supplies the query; with none, nothing does.
    static bool PointerClaimed();
    static void SetPointerClaim(bool (*claimed)());

    // Whether more than one touch is tracked at a time; on by default, the game switches it off.
    static bool MultiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
};

} // namespace Engine
