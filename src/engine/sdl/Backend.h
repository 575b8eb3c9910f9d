#pragma once
// Choosing the back ends of a run: an SDL window and its renderer, the SDL software renderer
// offscreen (headless runs that want pixels), or the null platform and renderer. Main thread only.
#include "engine/input/Platform.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <string>

namespace Engine {

enum class BackendKind {
    Auto,      // a window when a display is there and it opens, else as Offscreen or Null
    Window,    // an SDL window; falls back like Auto when it cannot open
    Offscreen, // no window; the SDL software renderer into memory
    Null,      // no window, nothing drawn
};

class SdlRenderer;

struct Backend {
    std::unique_ptr<IPlatform> platform;
    std::unique_ptr<IRenderer> renderer;
    SdlRenderer* sdlRenderer = nullptr; // the renderer when it is SDL's, for GUI libraries
    bool windowed = false;
    // Why a window was asked for and not opened (empty when it was, or was not asked for).
    std::string windowError;

    // `wantPixels`: a windowless run still needs a renderer that draws (a screenshot is wanted).
    // `frameWidth` x `frameHeight`: the window's size, or the offscreen frame's.
    // Zero: the default window size.
    static Backend Open(BackendKind kind, bool wantPixels, int frameWidth = 0, int frameHeight = 0);
};

} // namespace Engine
