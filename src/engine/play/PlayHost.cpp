/*
 * Turns scripted actions into input events posted to the current world, and frames into calls of
 * the step function given at construction. Posting an event does not run a frame, so the caller
 * follows it with StepFrame; Click is the exception and steps its own two frames. Points arrive as
 * reference pixels and go through ToScreen just before they are posted.
 */
#include "engine/play/PlayHost.h"

#include "engine/core/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/input/InputEvents.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace Engine {

PlayHost::PlayHost(StepFn step, double frameTime, ScreenshotFn screenshot)
    : m_Step(std::move(step)), m_FrameTime(frameTime), m_Screenshot(std::move(screenshot)) {}

Vector2 PlayHost::ToScreen(Vector2 reference) {
    const ScreenInfo& screen = Application::Screen();
    const float sx = static_cast<float>(screen.width) / PlayScript::REFERENCE_WIDTH;
    const float sy = static_cast<float>(screen.height) / PlayScript::REFERENCE_HEIGHT;
    // The axes scale separately and y flips, since the two origins are at opposite ends. On a
    // 540x960 screen, (270, 480) becomes (135, 960 - 240) = (135, 720).
    return {reference.x * sx, static_cast<float>(screen.height) - reference.y * sy};
}

Vector2 PlayHost::ToReference(Vector2 point) {
    const ScreenInfo& screen = Application::Screen();
    // A screen with no width or height yet gets scale 1 here, which avoids dividing by zero.
    const float sx = screen.width > 0 ? PlayScript::REFERENCE_WIDTH / static_cast<float>(screen.width) : 1.0f;
    const float sy =
        screen.height > 0 ? PlayScript::REFERENCE_HEIGHT / static_cast<float>(screen.height) : 1.0f;
    return {point.x * sx, (static_cast<float>(screen.height) - point.y) * sy};
}

bool PlayHost::IsQuitting() const {
    return World::Get().IsQuitting();
}

// As a platform reports it: events for the next frame.
void PlayHost::PointerDown(Vector2 point) {
    World::Get().PostEvent(InputEvent::Pointer(InputEventType::PointerDown, ToScreen(point)));
}

void PlayHost::PointerMove(Vector2 point) {
    World::Get().PostEvent(InputEvent::Pointer(InputEventType::PointerMove, ToScreen(point)));
}

void PlayHost::PointerUp(Vector2 point) {
    World::Get().PostEvent(InputEvent::Pointer(InputEventType::PointerUp, ToScreen(point)));
}

void PlayHost::KeyDown(KeyCode key) {
    World::Get().PostEvent(InputEvent::Key(key, true));
}

void PlayHost::KeyUp(KeyCode key) {
    World::Get().PostEvent(InputEvent::Key(key, false));
}

void PlayHost::TextInput(std::string_view text) {
    InputEvent e = InputEvent::Of(InputEventType::Text);
    e.text = std::string(text);
    World::Get().PostEvent(std::move(e));
}

bool PlayHost::Click(std::string_view path, std::string& error) {
    GameObject* go = World::Get().FindObjectByPath(path);
    if (!go) {
        error = "no object at that path";
        return false;
    }
    if (!go->activeInHierarchy()) {
        error = "the object is switched off";
        return false;
    }
    auto* rect = go->GetComponent<RectTransform>();
    if (!rect || !rect->GetCanvas()) {
        error = "not a UI element (no rectangle under a canvas)";
        return false;
    }
    UISystem::Current().Layout();
    // PointerDown and PointerUp take reference points, so the screen centre is converted back here
    // and forward again there.
    const Vector2 at = ToReference(rect->ScreenRect().Center());
    PointerDown(at);
    // The press gets its own frame before the release is posted. Neither `go` nor `rect` is used
    // from here on, so that frame may destroy the element.
    StepFrame();
    PointerUp(at);
    StepFrame();
    return true;
}

bool PlayHost::Screenshot(const std::filesystem::path& file, std::string& error) {
    // Calling an empty std::function throws, so a run without a renderer is turned into an
    // ordinary error.
    if (!m_Screenshot) {
        error = "this run draws nothing (no renderer)";
        return false;
    }
    return m_Screenshot(file, error);
}

void PlayHost::Quit() {
    World::Get().PostQuit();
}

} // namespace Engine
