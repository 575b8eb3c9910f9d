/*
 * Picks the platform and renderer a run uses, falling from a window to an offscreen renderer to
 * null back ends as each proves unavailable or unwanted. The Backend returned owns both halves,
 * while sdlRenderer is a plain pointer to the same renderer, set only when SDL draws.
 */
#include "engine/sdl/Backend.h"

#include "engine/core/Debug.h"
#include "engine/null/NullPlatform.h"
#include "engine/null/NullRenderer.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlRenderer.h"

namespace Engine {

Backend Backend::Open(BackendKind kind, bool wantPixels, int frameWidth, int frameHeight) {
    Backend backend;
    // One bad dimension discards both: 800 by 0 becomes the default window size.
    if (frameWidth <= 0 || frameHeight <= 0) {
        frameWidth = SdlPlatform::WINDOW_WIDTH;
        frameHeight = SdlPlatform::WINDOW_HEIGHT;
    }
    if (kind == BackendKind::Auto || kind == BackendKind::Window) {
        // An explicit Window request is tried even when no display is reported.
        if (kind == BackendKind::Window || SdlPlatform::HasDisplay()) {
            std::string error;
            auto window = SdlPlatform::OpenWindow(error, frameWidth, frameHeight);
            std::unique_ptr<SdlRenderer> renderer;
            if (window) {
                renderer = SdlRenderer::ForWindow(window->Window(), error);
            }
            if (renderer) {
                renderer->SetCaptureFrames(wantPixels);
                // Taken before the move, which leaves renderer null.
                backend.sdlRenderer = renderer.get();
                backend.renderer = std::move(renderer);
                backend.platform = std::move(window);
                backend.windowed = true;
                return backend;
            }
            backend.windowError = error;
        }
        // A window that could not be had still yields frames if pixels are wanted.
        kind = wantPixels ? BackendKind::Offscreen : BackendKind::Null;
    }
    if (kind == BackendKind::Offscreen) {
        std::string error;
        if (auto renderer =
                SdlRenderer::Offscreen(frameWidth, frameHeight, error)) {
            backend.sdlRenderer = renderer.get();
            backend.renderer = std::move(renderer);
            backend.platform = SdlPlatform::Windowless();
            return backend;
        }
        // Out of memory, in practice: the run goes on without drawing.
        Debug::LogError("Offscreen renderer could not be created: " + error);
    }
    backend.platform = std::make_unique<NullPlatform>();
    backend.renderer = std::make_unique<NullRenderer>();
    return backend;
}

} // namespace Engine
