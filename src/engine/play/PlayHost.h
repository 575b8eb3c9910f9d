#pragma once
// The play verbs over the current world: scripted pointer, keys, text, clicks on UI elements by
// object path, screenshots and quit, for the game's scripted runs and for tests. Points are
// pixels of the 1080x1920 reference, origin top left, mapped onto the screen. Main thread only.
#include "engine/play/PlayScriptRunner.h"

#include <functional>
#include <string>

namespace Engine {

class PlayHost : public IPlayHost {
public:
    using StepFn = std::function<void()>;
    using ScreenshotFn = std::function<bool(const std::filesystem::path&, std::string&)>;

    // `step` runs one frame that advances the clock by `frameTime`.
    PlayHost(StepFn step, double frameTime, ScreenshotFn screenshot = {});

    void StepFrame() override { m_Step(); }
    double FrameTime() const override { return m_FrameTime; }
    bool IsQuitting() const override;
    void PointerDown(Vector2 point) override;
    void PointerMove(Vector2 point) override;
    void PointerUp(Vector2 point) override;
    void KeyDown(KeyCode key) override;
    void KeyUp(KeyCode key) override;
    void TextInput(std::string_view text) override;
    // Lays the UI out, then presses and releases at the centre of the element's rectangle, a
    // frame each: what covers it gets the press, as a finger's would.
    bool Click(std::string_view path, std::string& error) override;
    bool Screenshot(const std::filesystem::path& file, std::string& error) override;
    void Quit() override;

    void SetScreenshot(ScreenshotFn screenshot) { m_Screenshot = std::move(screenshot); }

    // A reference point (top left origin) in screen pixels (Application::Screen(), bottom left).
    static Vector2 ToScreen(Vector2 reference);
    // A screen point back in reference pixels.
    static Vector2 ToReference(Vector2 screen);

private:
    StepFn m_Step;
    double m_FrameTime;
    ScreenshotFn m_Screenshot;
};

} // namespace Engine
