/*
 * Counts frames and unscaled time in Update and turns them into a rate when a span is full, while
 * OnGUI draws the latest rate.
 */
#include "debug/FpsDisplay.h"

#include "engine/core/Application.h"
#include "engine/time/Time.h"
#include "engine/gui/Gui.h"

#include <algorithm>
#include <cstdio>

namespace _TovikModules {

namespace {
constexpr float SPAN_SECONDS = 0.5f;
}

void FpsDisplay::Update() {
    m_SpanTime += Engine::Time::UnscaledDeltaTime();
    ++m_SpanFrames;
    // The rate divides by the time that really passed, not by the nominal half second: 31 frames
    // in 0.52 s give 59.6. Both counters then restart from zero.
    if (m_SpanTime >= SPAN_SECONDS) {
        m_Fps = static_cast<float>(m_SpanFrames) / m_SpanTime;
        m_SpanTime = 0;
        m_SpanFrames = 0;
    }
}

void FpsDisplay::OnGUI() {
    Engine::Gui::Install();
    const float width = static_cast<float>(Engine::Application::Screen().width);
    Engine::GuiStyle style = Engine::Gui::Skin().box;
    style.fontSize = std::max(8, static_cast<int>(width) / 36);
    style.background = {0, 0, 0, 0.6f};
    style.textColor = {0.3f, 1, 0.3f, 1};
    char text[32];
    std::snprintf(text, sizeof text, "FPS: %.1f", static_cast<double>(m_Fps));
    const Engine::Vector2 size = style.CalcSize(text);
    // Under the debug menu's Close button (at 20, 20, two menu fonts high) and above its list.
    const float below = 20 + 2 * static_cast<float>(static_cast<int>(width) / 27) + 10;
    // On a 1080 wide screen the top is 20 + 2 * 40 + 10 = 110.
    Engine::Gui::Box({20, below, size.x + 20, size.y + 10}, text, style);
}

} // namespace _TovikModules
