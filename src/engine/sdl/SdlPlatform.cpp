/*
 * Turns SDL's window, mouse, keyboard and text events into the engine's input events. A platform
 * is made either with a window, which starts SDL's video, or without one, which starts nothing.
 * Each poll first passes on a raised quit signal, then drains SDL's queue, giving every event to
 * the raw hook before translating it; events with no counterpart are dropped. The paused state
 * outlives a poll, so pauses and resumes alternate.
 */
#include "engine/sdl/SdlPlatform.h"

#include "engine/core/Application.h"
#include "engine/core/QuitSignal.h"

#include <SDL.h>
#include <cstdlib>

namespace Engine {
namespace {

// A variable set to an empty string counts as unset.
bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Leaves `key` untouched when it returns false, and the caller then queues nothing.
bool MapKey(SDL_Keycode code, KeyCode& key) {
    switch (code) {
    case SDLK_LEFT:
        key = KeyCode::LeftArrow;
        return true;
    case SDLK_RIGHT:
        key = KeyCode::RightArrow;
        return true;
    case SDLK_UP:
        key = KeyCode::UpArrow;
        return true;
    case SDLK_DOWN:
        key = KeyCode::DownArrow;
        return true;
    case SDLK_SPACE:
        key = KeyCode::Space;
        return true;
    case SDLK_ESCAPE:
        key = KeyCode::Escape;
        return true;
    case SDLK_RETURN:
        key = KeyCode::Return;
        return true;
    case SDLK_BACKSPACE:
        key = KeyCode::Backspace;
        return true;
    default:
        return false;
    }
}

// SDL numbers the middle button 2 and the right one 3, while here right is 1 and middle 2, so
// subtracting one would swap them. Extra buttons give -1, which HandleEvent drops.
int MapButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

// SDL counts rows from the top of the reference screen (the renderer's logical size maps window
// pixels to it); the engine's screen counts from the bottom.
Vector2 ScreenPoint(int x, int y) {
    // On a screen 720 high, a y of 700 from the top becomes 20 from the bottom.
    return {static_cast<float>(x), static_cast<float>(Application::Screen().height - y)};
}

} // namespace

bool SdlPlatform::HasDisplay() {
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

std::unique_ptr<SdlPlatform> SdlPlatform::OpenWindow(std::string& error, int width, int height) {
    // Our own SIGINT/SIGTERM handling serves windowed and headless runs alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The hint has to be set before this: starting video also starts SDL's events, and the signal
    // handlers would be installed then.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
    // Set before the window is tried, so that when it fails the destructor still shuts video down.
    platform->m_OwnsVideo = true;
    platform->m_Window =
        SDL_CreateWindow(Application::ProductName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!platform->m_Window) {
        error = SDL_GetError();
        return nullptr;
    }
    return platform;
}

std::unique_ptr<SdlPlatform> SdlPlatform::Windowless() {
    return std::unique_ptr<SdlPlatform>(new SdlPlatform());
}

SdlPlatform::~SdlPlatform() {
    if (m_Window) {
        // The window goes before the video subsystem it belongs to.
        SDL_DestroyWindow(m_Window);
    }
    if (m_OwnsVideo) {
        // All of SDL: its helpers (the session bus among them) go only with the last subsystem.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // A subsystem still in use, such as audio, keeps SDL itself running.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit();
        }
    }
}

void SdlPlatform::PollEvents(InputEventQueue& events) {
    // Comes before the check for SDL's events, so a run without a window can be stopped by a
    // signal too. Clearing it makes one raised signal one Quit.
    if (QuitSignal::Raised()) {
        QuitSignal::Clear();
        events.push_back(InputEvent::Of(InputEventType::Quit));
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        CallRawHook(&event);
        HandleEvent(event, events);
    }
}

void SdlPlatform::HandleEvent(const SDL_Event& event, InputEventQueue& events) {
    switch (event.type) {
    case SDL_QUIT:
        events.push_back(InputEvent::Of(InputEventType::Quit));
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            events.push_back(InputEvent::Of(InputEventType::Quit));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        // Losing the focus pauses even while the window stays visible.
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetPaused(true, events);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetPaused(false, events);
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        events.push_back(
            InputEvent::Pointer(InputEventType::PointerMove, ScreenPoint(event.motion.x, event.motion.y)));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = MapButton(event.button.button);
        if (button >= 0) {
            events.push_back(InputEvent::Pointer(
                event.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp,
                ScreenPoint(event.button.x, event.button.y), button));
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports its signs reversed: a preciseY of -1.5 is queued as 1.5.
        const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        events.push_back(InputEvent::Wheel({flip * event.wheel.preciseX, flip * event.wheel.preciseY}));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        KeyCode key{};
        // A held key sends repeated downs; only the first is queued.
        if (event.key.repeat == 0 && MapKey(event.key.keysym.sym, key)) {
            events.push_back(InputEvent::Key(key, event.type == SDL_KEYDOWN));
        }
        break;
    }
    // Typed characters come this way, whether or not MapKey knows their keys.
    case SDL_TEXTINPUT: {
        InputEvent text = InputEvent::Of(InputEventType::Text);
        text.text = event.text.text;
        events.push_back(std::move(text));
        break;
    }
    default:
        break;
    }
}

void SdlPlatform::SetPaused(bool paused, InputEventQueue& events) {
    // Minimising also takes the focus: one pause, one resume.
    if (m_Paused != paused) {
        // Minimising, then losing focus, calls this twice with true: the second call finds the
        // state already set and queues nothing.
        m_Paused = paused;
        events.push_back(InputEvent::Of(paused ? InputEventType::Pause : InputEventType::Resume));
    }
}

} // namespace Engine
