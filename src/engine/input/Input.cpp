/*
 * Keeps pointer, button and key state for each engine context and answers queries from it. Setters
 * pass through Change, which stamps the frame of each flip, and the down and up queries compare
 * that stamp with the current frame count, so nothing needs clearing between frames. The pointer
 * claim sits outside this state and survives Reset.
 */
#include "engine/input/Input.h"

#include "engine/core/Context.h"
#include "engine/time/Time.h"
#include "engine/scene/World.h"

#include <array>
#include <cstdint>

namespace Engine {
namespace {

// With separate stamps, a press and release in one frame report both down and up, though held is
// already false.
struct Switch {
    bool held = false;
    int64_t downFrame = -1;
    int64_t upFrame = -1;
};

} // namespace

struct InputState {
    Vector2 mouse;
    std::array<Switch, 3> buttons;
    std::array<Switch, KEY_CODE_COUNT> keys;
    bool multiTouch = true;
};

TOVIK_ENGINE_STATE(InputState)

namespace {

InputState& State() {
    return Context::Current().Get<InputState>();
}

// The frame a change belongs to: this one while a frame runs, else the next.
int64_t ChangeFrame() {
    // A press arriving after frame 10 ends is stamped 11, so frame 11 sees it as new.
    return World::Get().InFrame() ? Time::FrameCount() : Time::FrameCount() + 1;
}

// Repeating the current state changes nothing, so a key reported down again while held does not
// count as a new press.
void Change(Switch& s, bool down) {
    if (s.held == down) {
        return;
    }
    s.held = down;
    (down ? s.downFrame : s.upFrame) = ChangeFrame();
}

// Null outside 0 to 2: queries then answer false and the setter does nothing.
Switch* Button(int button) {
    return button >= 0 && button < 3 ? &State().buttons[static_cast<size_t>(button)] : nullptr;
}

// The enumerator's value is the index, so KEY_CODE_COUNT must grow along with KeyCode.
Switch& Key(KeyCode key) {
    return State().keys[static_cast<size_t>(key)];
}

} // namespace

Vector2 Input::MousePosition() {
    return State().mouse;
}
bool Input::GetMouseButton(int button) {
    const Switch* s = Button(button);
    return s && s->held;
}
bool Input::GetMouseButtonDown(int button) {
    const Switch* s = Button(button);
    return s && s->downFrame == Time::FrameCount();
}
bool Input::GetMouseButtonUp(int button) {
    const Switch* s = Button(button);
    return s && s->upFrame == Time::FrameCount();
}
bool Input::GetKey(KeyCode key) {
    return Key(key).held;
}
bool Input::GetKeyDown(KeyCode key) {
    return Key(key).downFrame == Time::FrameCount();
}
bool Input::GetKeyUp(KeyCode key) {
    return Key(key).upFrame == Time::FrameCount();
}

const InputEventQueue& Input::Events() {
    return World::Get().FrameEvents();
}

void Input::SetMousePosition(Vector2 position) {
    State().mouse = position;
}
void Input::SetMouseButton(int button, bool down) {
    if (Switch* s = Button(button)) {
        Change(*s, down);
    }
}
void Input::SetKey(KeyCode key, bool down) {
    Change(Key(key), down);
}
namespace {
// A registration, kept for the process: the query reads the current context's overlay itself.
bool (*s_PointerClaim)() = nullptr;
} // namespace

bool Input::PointerClaimed() {
    return s_PointerClaim && s_PointerClaim();
}

void Input::SetPointerClaim(bool (*claimed)()) {
    s_PointerClaim = claimed;
}

void Input::Reset() {
    // Held switches drop without an up stamp, and multi-touch returns to on.
    State() = InputState{};
}

bool Input::MultiTouchEnabled() {
    return State().multiTouch;
}

void Input::SetMultiTouchEnabled(bool enabled) {
    State().multiTouch = enabled;
}

} // namespace Engine
