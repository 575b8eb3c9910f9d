#pragma once
// The SDL back end: a portrait window (or an offscreen software surface) with an SDL_Renderer,
// its events turned into input, pause/resume and quit for the world.
#include "engine/World.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace Engine {

class SdlPlatform : public IPlatform {
public:
    static constexpr int WINDOW_WIDTH = 540;
    static constexpr int WINDOW_HEIGHT = 960;

    // True when a display may be there to open a window on (DISPLAY or WAYLAND_DISPLAY set).
    static bool HasDisplay();
    // A resizable window titled with the product name; null, with SDL's reason in `error`,
    // when the video system cannot start.
    static std::unique_ptr<SdlPlatform> OpenWindow(std::string& error);
    // Draws into a software surface instead: headless runs that want a screenshot.
    static std::unique_ptr<SdlPlatform> Offscreen(int width = WINDOW_WIDTH, int height = WINDOW_HEIGHT);

    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    void PollEvents(World& world) override;
    void Render(World& world) override;
    // One event: window close, minimise, focus, pointer and keys.
    void HandleEvent(const SDL_Event& event, World& world);

    bool IsWindowed() const { return m_Window != nullptr; }
    SDL_Renderer* Renderer() const { return m_Renderer; }
    // Keeps the last rendered frame for SaveScreenshot (an offscreen surface always has it).
    void SetCapture(bool capture) { m_CaptureFrames = capture; }
    // Writes the last rendered frame as a BMP file; false with the reason in `error`.
    bool SaveScreenshot(const std::filesystem::path& file, std::string& error) const;

private:
    SdlPlatform() = default;
    void SetPaused(bool paused, World& world);

    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Surface* m_Target = nullptr;  // offscreen: what the renderer draws into
    SDL_Surface* m_Capture = nullptr; // windowed: a copy of the last frame
    bool m_CaptureFrames = false;
    bool m_Paused = false;
    bool m_OwnsVideo = false;
};

} // namespace Engine
