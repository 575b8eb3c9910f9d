#include "engine/sdl/SdlGraphics.h"

#include "engine/core/Debug.h"
#include "engine/render/Graphics.h"
#include "engine/sdl/SdlImageLibrary.h"
#include "engine/sdl/SdlTtfLibrary.h"

#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>

namespace Engine {
namespace {

constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Any surface into tightly packed RGBA rows.
bool ToRgba(SDL_Surface* surface, PixelImage& out, std::string& error) {
    // Rendered text comes as ARGB words: their bytes reordered here, without the general blit
    // and the surface it converts into.
    if (surface->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(surface)) {
        out.width = surface->w;
        out.height = surface->h;
        out.rgba.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4);
        uint8_t* to = out.rgba.data();
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                static_cast<size_t>(y) *
                                                                    static_cast<size_t>(surface->pitch));
            for (int x = 0; x < surface->w; ++x, to += 4) {
                const uint32_t argb = row[x];
                to[0] = static_cast<uint8_t>(argb >> 16);
                to[1] = static_cast<uint8_t>(argb >> 8);
                to[2] = static_cast<uint8_t>(argb);
                to[3] = static_cast<uint8_t>(argb >> 24);
            }
        }
        return true;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) {
        error = SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
                    static_cast<const uint8_t*>(rgba->pixels) +
                        static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch),
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

class SdlImageDecoder : public IImageDecoder {
public:
    bool Decode(const std::filesystem::path& file, PixelImage& out, std::string& error) override {
        const SdlImageLibrary* images = SdlImageLibrary::Get(error);
        if (!images) {
            return false;
        }
        SDL_Surface* surface = images->load(file.string().c_str());
        if (!surface) {
            error = SDL_GetError();
            return false;
        }
        const bool done = ToRgba(surface, out, error);
        SDL_FreeSurface(surface);
        return done;
    }
};

// The library started and the font open, or why not.
struct OpenedFont {
    const SdlTtfLibrary* ttf = nullptr; // started (TTF_Init) once set
    TTF_Font* font = nullptr;
    int size = 0;
    std::string error;
};

OpenedFont OpenFont(int pixelSize) {
    OpenedFont opened;
    const SdlTtfLibrary* ttf = SdlTtfLibrary::Get(opened.error);
    if (ttf && ttf->init() != 0) {
        opened.error = SDL_GetError();
        ttf = nullptr;
    }
    if (!ttf) {
        opened.error = "SDL2_ttf does not start: " + opened.error;
        return opened;
    }
    opened.ttf = ttf;
    opened.font = ttf->openFont(FONT_FILE, pixelSize);
    if (!opened.font) {
        opened.error = std::string("cannot open ") + FONT_FILE + " (" + SDL_GetError() +
                       "): the fonts-dejavu-core package provides it";
    }
    opened.size = pixelSize;
    return opened;
}

// One font, set to each size as it is asked for: a font opened per size parses the file and
// builds its shaping tables again each time, most of the cost of a first frame's text, while a
// size change only scales the outlines and empties the glyph cache.
class SdlTextRasterizer : public ITextRasterizer {
public:
    ~SdlTextRasterizer() override {
        if (m_Pending.valid()) {
            // Nothing is said this late: a preload no text asked for is only closed.
            const OpenedFont opened = m_Pending.get();
            m_Ttf = opened.ttf;
            m_Font = opened.font;
        }
        if (m_Font) {
            m_Ttf->closeFont(m_Font);
        }
        if (m_Ttf) {
            m_Ttf->quit();
        }
    }

    // The library's mapping, the font's opening and a first shaping on a worker, beside the
    // scene's loading; the font is handed back whole when text is first asked for, so one thread
    // at a time uses it.
    void Preload() {
        if (!m_Font && !m_Failed && !m_Pending.valid()) {
            m_Pending = std::async(std::launch::async, [] {
                OpenedFont opened = OpenFont(PRELOAD_SIZE);
                int w = 0, h = 0;
                if (opened.font) {
                    opened.ttf->sizeUtf8(opened.font, "Level 0123456789/ ABCDEFGHIJKLMNOPQRSTUVWXYZ", &w, &h);
                }
                return opened;
            });
        }
    }

    Vector2 Measure(std::string_view text, int pixelSize) override {
        TTF_Font* font = Font(pixelSize);
        int w = 0, h = 0;
        if (!font || m_Ttf->sizeUtf8(font, std::string(text).c_str(), &w, &h) != 0) {
            return Vector2(0.55f * static_cast<float>(pixelSize) * static_cast<float>(text.size()),
                           static_cast<float>(pixelSize));
        }
        return Vector2(static_cast<float>(w), static_cast<float>(h));
    }

    bool Rasterize(std::string_view text, int pixelSize, PixelImage& out, std::string& error) override {
        TTF_Font* font = Font(pixelSize);
        if (!font) {
            error = m_Error;
            return false;
        }
        SDL_Surface* surface =
            m_Ttf->renderUtf8Blended(font, std::string(text).c_str(), SDL_Color{255, 255, 255, 255});
        if (!surface) {
            error = SDL_GetError();
            return false;
        }
        const bool done = ToRgba(surface, out, error);
        SDL_FreeSurface(surface);
        return done;
    }

private:
    static constexpr int PRELOAD_SIZE = 32;

    // Takes the font a preload opened, waiting for it; false when there is none.
    bool Adopt() {
        if (!m_Pending.valid()) {
            return false;
        }
        Take(m_Pending.get());
        return true;
    }

    void Take(OpenedFont opened) {
        m_Ttf = opened.ttf;
        m_Font = opened.font;
        m_Size = opened.size;
        m_Failed = !m_Font;
        if (m_Failed) {
            m_Error = opened.error;
            Debug::LogError("Text: " + m_Error);
        }
    }

    // The font at `pixelSize`; nullptr when there is none (said once).
    TTF_Font* Font(int pixelSize) {
        pixelSize = std::max(1, pixelSize);
        if (!m_Font && !m_Failed && !Adopt()) {
            Take(OpenFont(pixelSize));
        }
        if (!m_Font) {
            return nullptr;
        }
        if (pixelSize != m_Size) {
            if (m_Ttf->setFontSize(m_Font, pixelSize) != 0) {
                m_Error = SDL_GetError();
                return nullptr;
            }
            m_Size = pixelSize;
        }
        return m_Font;
    }

    std::future<OpenedFont> m_Pending;
    const SdlTtfLibrary* m_Ttf = nullptr; // started (TTF_Init) once set
    TTF_Font* m_Font = nullptr;
    int m_Size = 0;
    bool m_Failed = false;
    std::string m_Error;
};

std::shared_ptr<SdlTextRasterizer> TheText() {
    static const auto text = std::make_shared<SdlTextRasterizer>();
    return text;
}

} // namespace

void InstallSdlGraphics() {
    static const bool s_Installed = [] {
        Graphics::InstallDecoders(std::make_shared<SdlImageDecoder>(), TheText());
        return true;
    }();
    (void)s_Installed;
}

void PreloadSdlText() {
    InstallSdlGraphics();
    TheText()->Preload();
}

} // namespace Engine
