#include "titles/video/TouchRotate.h"

#include "engine/core/Debug.h"
#include "engine/input/Input.h"
#include "engine/gui/Gui.h"

namespace Tovik {

void TouchRotate::Start() {
    _tapCount = 0;
    // A missing background is skipped (told once here) rather than switched.
    for (std::size_t i = 0; i < _bg.size(); ++i) {
        if (!_bg[i]) {
            Engine::Debug::LogError("TouchRotate " + gameObject().Path() + ": _bg[" + std::to_string(i) +
                                    "] is missing");
        }
    }
}

void TouchRotate::Update() {
    // A tap on the debug menu over the game is not the game's.
    if (!Engine::Input::GetMouseButtonUp(0) || Engine::Gui::WantsPointer()) {
        return;
    }
    ++_tapCount;
    if (_bg.empty()) {
        return;
    }
    const auto shown = static_cast<std::size_t>(_tapCount) % _bg.size();
    for (std::size_t i = 0; i < _bg.size(); ++i) {
        if (Engine::GameObject* background = _bg[i].Get()) {
            background->SetActive(i == shown);
        }
    }
}

} // namespace Tovik
