#include "engine/sdl/SdlGraphics.h"

#include "engine/core/Debug.h"
#include "engine/render/Graphics.h"
#include "engine/sdl/SdlImageLibrary.h"
#include "engine/sdl/SdlTtfLibrary.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace Engine {
namespace {

constexpr const char* FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Any surface into tightly packed RGBA rows.
bool ToRgba(SDL_Surface* surface, PixelImage& out, std::string& error) {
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

// One font, set to each size as it is asked for: a font opened per size parses the file and
// builds its shaping tables again each time, most of the cost of a first frame's text, while a
// size change only scales the outlines and empties the glyph cache.
class SdlTextRasterizer : public ITextRasterizer {
public:
    ~SdlTextRasterizer() override {
        if (m_Font) {
            m_Ttf->closeFont(m_Font);
        }
        if (m_Ttf) {
            m_Ttf->quit();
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
    // The font at `pixelSize`; nullptr when there is none (said once).
    TTF_Font* Font(int pixelSize) {
        pixelSize = std::max(1, pixelSize);
        if (m_Font) {
            if (pixelSize != m_Size) {
                if (m_Ttf->setFontSize(m_Font, pixelSize) != 0) {
                    m_Error = SDL_GetError();
                    return nullptr;
                }
                m_Size = pixelSize;
            }
            return m_Font;
        }
        if (m_Failed) {
            return nullptr;
        }
        m_Failed = true; // until the font is open
        const SdlTtfLibrary* ttf = SdlTtfLibrary::Get(m_Error);
        if (ttf && ttf->init() != 0) {
            m_Error = SDL_GetError();
            ttf = nullptr;
        }
        if (!ttf) {
            Debug::LogError(std::string("Text: SDL2_ttf does not start: ") + m_Error);
            return nullptr;
        }
        m_Ttf = ttf;
        m_Font = m_Ttf->openFont(FONT_FILE, pixelSize);
        if (!m_Font) {
            m_Error = SDL_GetError();
            Debug::LogError(std::string("Text: cannot open ") + FONT_FILE + " (" + m_Error +
                            "): the fonts-dejavu-core package provides it");
            return nullptr;
        }
        m_Size = pixelSize;
        m_Failed = false;
        return m_Font;
    }

    const SdlTtfLibrary* m_Ttf = nullptr; // started (TTF_Init) once set
    TTF_Font* m_Font = nullptr;
    int m_Size = 0;
    bool m_Failed = false;
    std::string m_Error;
};

} // namespace

void InstallSdlGraphics() {
    static const bool s_Installed = [] {
        Graphics::InstallDecoders(std::make_shared<SdlImageDecoder>(), std::make_shared<SdlTextRasterizer>());
        return true;
    }();
    (void)s_Installed;
}

} // namespace Engine
