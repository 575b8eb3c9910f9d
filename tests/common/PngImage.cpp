/*
 * Decodes an image into packed RGBA bytes, four per pixel with the top row first, and answers
 * colour lookups on them. Load sets the size and the buffer together, and both lookups end in At,
 * which checks the bounds.
 */
#include "common/PngImage.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdlib>
#include <cstring>

namespace TestSupport {

bool Rgba::Near(const Rgba& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance && std::abs(a - o.a) <= tolerance;
}

std::string Rgba::Text() const {
    return "(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
           std::to_string(a) + ")";
}

bool PngImage::Load(const std::filesystem::path& file) {
    // Reset first, so a failed load leaves no pixels of an earlier image.
    m_Width = m_Height = 0;
    m_Rgba.clear();
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) {
        return false;
    }
    // RGBA32 means R, G, B, A in byte order on any machine, which At relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        return false;
    }
    m_Width = rgba->w;
    m_Height = rgba->h;
    m_Rgba.resize(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height) * 4);
    for (int y = 0; y < m_Height; ++y) {
        // Copied row by row because the surface's pitch may be wider than width * 4.
        std::memcpy(m_Rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Width) * 4,
                    static_cast<const uint8_t*>(rgba->pixels) +
                        static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch),
                    static_cast<size_t>(m_Width) * 4);
    }
    SDL_FreeSurface(rgba);
    return true;
}

Rgba PngImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) {
        return {};
    }
    const uint8_t* p =
        m_Rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Rgba PngImage::AtReference(float x, float y) const {
    // On a 540x960 image, reference point (540, 960) reads pixel (270, 480). An x of 1080 falls
    // just outside and gives all zeros.
    return At(static_cast<int>(x * static_cast<float>(m_Width) / 1080.0f),
              static_cast<int>(y * static_cast<float>(m_Height) / 1920.0f));
}

} // namespace TestSupport
