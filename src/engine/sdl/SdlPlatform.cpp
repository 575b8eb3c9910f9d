#include "engine/sdl/SdlPlatform.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/QuitSignal.h"

#include <SDL.h>
#include <cstdlib>
#include <system_error>

namespace Engine {
namespace {

constexpr SDL_Color CLEAR_COLOR{18, 18, 26, 255};

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

void SetLogicalSize(SDL_Renderer* renderer) {
    // Draw in the phone's screen pixels; SDL scales to the window and maps pointer events back.
    const ScreenInfo& screen = Application::Screen();
    SDL_RenderSetLogicalSize(renderer, screen.width, screen.height);
}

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
    default:
        return false;
    }
}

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

void SetPointer(int x, int y) {
    Input::SetMousePosition({static_cast<float>(x), static_cast<float>(Application::Screen().height - y)});
}

} // namespace

bool SdlPlatform::HasDisplay() {
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

std::unique_ptr<SdlPlatform> SdlPlatform::OpenWindow(std::string& error) {
    // Our own SIGINT/SIGTERM handling serves windowed and headless runs alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
    platform->m_OwnsVideo = true;
    platform->m_Window =
        SDL_CreateWindow(Application::ProductName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         WINDOW_WIDTH, WINDOW_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!platform->m_Window) {
        error = SDL_GetError();
        return nullptr;
    }
    platform->m_Renderer = SDL_CreateRenderer(platform->m_Window, -1, 0);
    if (!platform->m_Renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    SetLogicalSize(platform->m_Renderer);
    return platform;
}

std::unique_ptr<SdlPlatform> SdlPlatform::Offscreen(int width, int height) {
    std::unique_ptr<SdlPlatform> platform(new SdlPlatform());
    platform->m_Target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (platform->m_Target) {
        platform->m_Renderer = SDL_CreateSoftwareRenderer(platform->m_Target);
    }
    if (!platform->m_Renderer) {
        // Out of memory, in practice: the run goes on without drawing.
        Debug::LogError(std::string("Offscreen renderer could not be created: ") + SDL_GetError());
        return platform;
    }
    SetLogicalSize(platform->m_Renderer);
    return platform;
}

SdlPlatform::~SdlPlatform() {
    if (m_Renderer) {
        SDL_DestroyRenderer(m_Renderer);
    }
    if (m_Window) {
        SDL_DestroyWindow(m_Window);
    }
    SDL_FreeSurface(m_Target);
    SDL_FreeSurface(m_Capture);
    if (m_OwnsVideo) {
        // All of SDL: its helpers (the session bus among them) go only with the last subsystem.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit();
        }
    }
}

void SdlPlatform::PollEvents(World& world) {
    if (QuitSignal::Raised()) {
        QuitSignal::Clear();
        world.PostQuit();
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        HandleEvent(event, world);
    }
}

void SdlPlatform::HandleEvent(const SDL_Event& event, World& world) {
    switch (event.type) {
    case SDL_QUIT:
        world.PostQuit();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            world.PostQuit();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetPaused(true, world);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetPaused(false, world);
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEMOTION:
        SetPointer(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        SetPointer(event.button.x, event.button.y);
        Input::SetMouseButton(MapButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        KeyCode key{};
        if (event.key.repeat == 0 && MapKey(event.key.keysym.sym, key)) {
            Input::SetKey(key, event.type == SDL_KEYDOWN);
        }
        break;
    }
    default:
        break;
    }
}

void SdlPlatform::SetPaused(bool paused, World& world) {
    // Minimising also takes the focus: one pause, one resume.
    if (m_Paused != paused) {
        m_Paused = paused;
        world.PostPause(paused);
    }
}

void SdlPlatform::Render(World&) {
    if (!m_Renderer) {
        return;
    }
    SDL_SetRenderDrawColor(m_Renderer, CLEAR_COLOR.r, CLEAR_COLOR.g, CLEAR_COLOR.b, CLEAR_COLOR.a);
    SDL_RenderClear(m_Renderer);
    if (m_CaptureFrames && m_Window) {
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(m_Renderer, &w, &h);
        if (m_Capture && (m_Capture->w != w || m_Capture->h != h)) {
            SDL_FreeSurface(m_Capture);
            m_Capture = nullptr;
        }
        if (!m_Capture) {
            m_Capture = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        }
        if (m_Capture) {
            SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, m_Capture->pixels,
                                 m_Capture->pitch);
        }
    }
    SDL_RenderPresent(m_Renderer);
}

bool SdlPlatform::SaveScreenshot(const std::filesystem::path& file, std::string& error) const {
    SDL_Surface* frame = m_Target ? m_Target : m_Capture;
    if (!frame || !m_Renderer) {
        error = "no frame was rendered";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (SDL_SaveBMP(frame, file.string().c_str()) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

} // namespace Engine
