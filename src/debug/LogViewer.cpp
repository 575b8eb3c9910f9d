/*
 * Keeps a bounded list of log lines and draws it as a scrolling window over the whole screen.
 * Append and Lines share a mutex, so lines can arrive from other threads while OnGUI draws from
 * its own copy. Showing and hiding switch the whole game object.
 */
#include "debug/LogViewer.h"

#include "engine/core/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/gui/Gui.h"

#include <algorithm>

namespace _TovikModules {

void LogLineBuffer::Append(Engine::LogType type, std::string_view message) {
    // The text is put together before the lock is taken, to hold the lock only briefly.
    std::string line = "[" + std::string(Engine::Debug::TypeName(type)) + "] ";
    line.append(message);
    std::lock_guard lock(m_Mutex);
    m_Lines.push_back(std::move(line));
    // The oldest lines go first: the 301st line pushes out the first.
    while (m_Lines.size() > MAX_LINES) {
        m_Lines.pop_front();
    }
}

// Returns a copy, so the caller can go through the lines without the lock.
std::vector<std::string> LogLineBuffer::Lines() const {
    std::lock_guard lock(m_Mutex);
    return {m_Lines.begin(), m_Lines.end()};
}

void LogViewer::Show() {
    gameObject().SetActive(true);
}

void LogViewer::Hide() {
    gameObject().SetActive(false);
}

bool LogViewer::IsShown() const {
    return IsActiveAndEnabled();
}

void LogViewer::OnGUI() {
    Engine::Gui::Install();
    const auto& screen = Engine::Application::Screen();
    const float W = static_cast<float>(screen.width);
    const float H = static_cast<float>(screen.height);
    const int fontSize = std::max(8, static_cast<int>(W) / 40);
    const float lineHeight = static_cast<float>(fontSize) * 1.4f;

    Engine::GuiStyle box = Engine::Gui::Skin().box;
    box.background = {0, 0, 0, 0.85f};
    Engine::Gui::Box({0, 0, W, H}, "", box);

    Engine::GuiStyle button = Engine::Gui::Skin().button;
    button.fontSize = fontSize * 3 / 2;
    const float buttonHeight = static_cast<float>(button.fontSize) * 2;
    if (Engine::Gui::Button({20, 20, button.CalcSize("Close").x + 50, buttonHeight}, "Close", button)) {
        Hide();
        return;
    }

    const std::vector<std::string> lines = m_Buffer->Lines();
    Engine::GuiStyle label = Engine::Gui::Skin().label;
    label.fontSize = fontSize;
    label.alignment = Engine::TextAnchor::MiddleLeft;
    const float top = 40 + buttonHeight;
    // Never less than the view itself, so a short log fills it from the top.
    const float contentHeight = std::max(H - top, lineHeight * static_cast<float>(lines.size()));
    m_Scroll = Engine::Gui::BeginScrollView({0, top, W, H - top}, m_Scroll, {0, top, W, contentHeight});
    for (size_t i = 0; i < lines.size(); ++i) {
        Engine::Gui::Label({10, top + lineHeight * static_cast<float>(i), W - 20, lineHeight}, lines[i],
                           label);
    }
    Engine::Gui::EndScrollView();
}

} // namespace _TovikModules
