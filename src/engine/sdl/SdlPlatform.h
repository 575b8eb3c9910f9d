#pragma once
// The SDL platform: a portrait window (or none, SDL's event queue only) whose events become the
// frame's input events: pointer, keys, text, pause/resume on minimise and focus, quit on close or
// a quit signal. Every native event reaches the raw-event hook first. Main thread only.
#include "engine/input/Platform.h"

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace Engine {

class SdlPlatform : public IPlatform {
public:
    // The window without --size: half the phone's reference screen, so it fits on a desktop.
    static constexpr int WINDOW_WIDTH = 540;
    static constexpr int WINDOW_HEIGHT = 960;

    // True when a display may be there to open a window on (DISPLAY or WAYLAND_DISPLAY set).
    static bool HasDisplay();
    // A resizable window of width x height titled with the product name; null, with SDL's
    // reason in `error`, when the video system cannot start.
    static std::unique_ptr<SdlPlatform> OpenWindow(std::string& error, int width, int height);
    // No window: SDL's event queue when its event system is up (tests push events into it), and
    // the quit signal.
    static std::unique_ptr<SdlPlatform> Windowless();

    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void PollEvents(InputEventQueue& events) override;
    bool IsWindowed() const override { return m_Window != nullptr; }
    // One native event into input events.
    void HandleEvent(const SDL_Event& event, InputEventQueue& events);

    SDL_Window* Window() const { return m_Window; }

private:
    SdlPlatform() = default;
    void SetPaused(bool paused, InputEventQueue& events);

    SDL_Window* m_Window = nullptr;
    bool m_Paused = false;
    bool m_OwnsVideo = false;
};

} // namespace Engine
