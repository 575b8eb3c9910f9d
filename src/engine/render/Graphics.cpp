/*
 * Turns picture paths, kit shapes and strings into textures on the world's renderer and caches
 * them, failed pictures included. Lookups go through Renderer() first, which empties the caches
 * when the world's renderer has changed, so no handle of the old one is returned; a miss then
 * makes the pixels, uploads them and stores the entry. Returned references point into map entries:
 * they last until the caches are dropped or, for text, until EndFrame evicts the entry. AddSliced
 * touches no cache and only appends quads.
 */
#include "engine/render/Graphics.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Engine {
namespace {

struct Decoders {
    std::shared_ptr<IImageDecoder> images;
    std::shared_ptr<ITextRasterizer> text;
};

Decoders& Installed() {
    static Decoders decoders;
    return decoders;
}

// Frames a text texture may go undrawn before it is let go.
constexpr int64_t TEXT_KEEP_FRAMES = 120;

// The sizes a kit shape is drawn at: a scaled shape takes the next one up and is filtered down.
constexpr int KIT_SIZES[] = {8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512};

} // namespace

Graphics::Graphics() = default;

Graphics::~Graphics() = default;

Graphics& Graphics::Current() {
    return World::Get().Gfx();
}

// Caches are left as they are, so a picture that was looked up before its decoder was installed
// stays empty until they are dropped.
void Graphics::InstallDecoders(std::shared_ptr<IImageDecoder> images, std::shared_ptr<ITextRasterizer> text) {
    Installed().images = std::move(images);
    Installed().text = std::move(text);
}

bool Graphics::HasTextRasterizer() {
    return Installed().text != nullptr;
}

// Must run before a cache is searched or filled. A null renderer counts as a change too, so
// entries made without a renderer are made again once there is one.
IRenderer* Graphics::Renderer() {
    IRenderer* now = World::Get().Renderer();
    if (now != m_Renderer) {
        // The old renderer may be gone already: its handles are dropped, not destroyed.
        m_Textures.clear();
        m_Text.clear();
        m_Kit.clear();
        m_White = {};
        m_Renderer = now;
    }
    return m_Renderer;
}

// The size is filled in even when no texture can be made, so layout still works without a
// renderer. A texture whose pixels cannot be written is destroyed at once, and the caller sees an
// empty handle.
TextureInfo Graphics::Upload(const PixelImage& image, TextureUsage usage) {
    TextureInfo info;
    info.width = image.width;
    info.height = image.height;
    IRenderer* renderer = Renderer();
    if (renderer && image.width > 0 && image.height > 0) {
        info.handle = renderer->CreateTexture(image.width, image.height, usage);
        if (info.handle && !renderer->UpdateTexture(info.handle, image.rgba.data(), image.width * 4)) {
            renderer->DestroyTexture(info.handle);
            info.handle = {};
        }
    }
    return info;
}

const TextureInfo& Graphics::Texture(std::string_view assetPath) {
    if (ArtKit::IsKitPath(assetPath)) {
        return Kit(assetPath, 128);
    }
    Renderer();
    if (auto it = m_Textures.find(assetPath); it != m_Textures.end()) {
        return it->second;
    }
    PixelImage image;
    std::string error;
    const std::filesystem::path relative(assetPath);
    bool inside = !assetPath.empty() && !relative.is_absolute();
    // Checked part by part, so a ".." in the middle of a path is refused as well, while a file
    // name that merely contains two dots passes.
    for (const auto& part : relative) {
        inside = inside && part != "..";
    }
    const auto& decoder = Installed().images;
    if (!inside) {
        error = "not a path inside the assets folder";
    } else if (!decoder) {
        error = "no image decoder in this run";
    }
    TextureInfo info;
    if (error.empty() && decoder->Decode(Assets::Root() / relative, image, error)) {
        info = Upload(image);
    } else {
        Debug::LogError("Texture " + std::string(assetPath) + ": " + error);
    }
    // Failures are stored too: that is what keeps the error to one line and the disk from being
    // read on each call.
    return m_Textures.emplace(std::string(assetPath), info).first->second;
}

const TextureInfo& Graphics::Kit(std::string_view name, float pixels) {
    Renderer();
    // Starts at the largest size, which stands when no candidate is big enough: 40 pixels takes
    // 48, while 600 takes 512 and is stretched.
    int size = KIT_SIZES[std::size(KIT_SIZES) - 1];
    for (int candidate : KIT_SIZES) {
        if (static_cast<float>(candidate) >= pixels) {
            size = candidate;
            break;
        }
    }
    m_Probe.text.assign(name);
    m_Probe.size = size;
    if (auto it = m_Kit.find(m_Probe); it != m_Kit.end()) {
        return it->second;
    }
    PixelImage image;
    TextureInfo info;
    if (ArtKit::Draw(name, size, image, info.slice)) {
        // Upload returns a fresh TextureInfo with no border, so the one Draw filled in is set
        // aside and put back.
        const SliceBorder slice = info.slice;
        info = Upload(image, TextureUsage::Smooth);
        // A missing shape gets an entry for each size it is asked for; looking for the name under
        // any size keeps the error to one line.
        info.slice = slice;
    } else if (m_Kit.empty() || std::none_of(m_Kit.begin(), m_Kit.end(),
                                             [&](const auto& entry) { return entry.first.text == name; })) {
        Debug::LogError("Texture " + std::string(name) + ": the art kit has no such shape");
    }
    return m_Kit.emplace(m_Probe, info).first->second;
}

void Graphics::AddSliced(DrawList& list, const TextureInfo& texture, const RectF& dest, float corner,
                         const Color& tint) {
    const SliceBorder& b = texture.slice;
    if (!b || texture.width <= 0 || texture.height <= 0 || corner <= 0) {
        list.AddQuad(texture.handle, dest, tint);
        return;
    }
    Quad quad;
    quad.texture = texture.handle;
    quad.tint = tint;
    // Every edge keeps the texture's proportions to the left border; all shrink together when the
    // rectangle is too small for them.
    float k = corner / static_cast<float>(b.left);
    // One factor for both axes keeps the corners in proportion. With borders of 16 and a corner of
    // 24, k is 1.5; in a rectangle 40 wide and 100 high it drops to 40 / 32 = 1.25, so the corners
    // are 20 wide and meet in the middle.
    k = std::min({k, dest.w / static_cast<float>(b.left + b.right), dest.h / static_cast<float>(b.top + b.bottom)});
    const float tw = static_cast<float>(texture.width), th = static_cast<float>(texture.height);
    // Whole pixels: slices that share an edge meet on it, with no gap rounded in between.
    const auto at = [](float v) { return std::round(v); };
    const float xs[4] = {at(dest.x), at(dest.x + static_cast<float>(b.left) * k),
                         at(dest.x + dest.w - static_cast<float>(b.right) * k), at(dest.x + dest.w)};
    const float ys[4] = {at(dest.y), at(dest.y + static_cast<float>(b.top) * k),
                         at(dest.y + dest.h - static_cast<float>(b.bottom) * k), at(dest.y + dest.h)};
    const float us[4] = {0, static_cast<float>(b.left) / tw, 1 - static_cast<float>(b.right) / tw, 1};
    const float vs[4] = {0, static_cast<float>(b.top) / th, 1 - static_cast<float>(b.bottom) / th, 1};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The middle column or row vanishes when the corners meet, and rounding can close a
            // thin slice; such empty quads are left out.
            if (xs[col + 1] - xs[col] <= 0 || ys[row + 1] - ys[row] <= 0) {
                continue;
            }
            quad.dest = {xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]};
            quad.source = {us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]};
            list.AddQuad(quad);
        }
    }
}

TextureHandle Graphics::White() {
    IRenderer* renderer = Renderer();
    // A failed upload leaves the handle empty, so the next call tries again.
    if (!m_White && renderer) {
        PixelImage white;
        white.width = 1;
        white.height = 1;
        white.rgba = {255, 255, 255, 255};
        m_White = Upload(white).handle;
    }
    return m_White;
}

Vector2 Graphics::MeasureText(std::string_view text, int pixelSize) {
    if (const auto& rasterizer = Installed().text) {
        return rasterizer->Measure(text, pixelSize);
    }
    // Without a font: DejaVu Sans's average advance is a little over half its size.
    return Vector2(0.55f * static_cast<float>(pixelSize) * static_cast<float>(text.size()),
                   static_cast<float>(pixelSize));
}

const TextureInfo& Graphics::TextTexture(std::string_view text, int pixelSize) {
    Renderer();
    m_Probe.text.assign(text);
    m_Probe.size = pixelSize;
    auto it = m_Text.find(m_Probe);
    if (it == m_Text.end()) {
        TextEntry entry;
        PixelImage image;
        std::string error;
        const auto& rasterizer = Installed().text;
        if (rasterizer && !text.empty() && rasterizer->Rasterize(text, pixelSize, image, error)) {
            entry.info = Upload(image, TextureUsage::Smooth);
        } else {
            // No pixels, as for an empty string or without a font: the entry still carries the
            // measured size, so labels keep their place in a layout.
            const Vector2 size = MeasureText(text, pixelSize);
            entry.info.width = static_cast<int>(size.x);
            entry.info.height = static_cast<int>(size.y);
        }
        it = m_Text.emplace(m_Probe, entry).first;
    }
    // Marked on hits as well as misses, since EndFrame judges an entry by this alone.
    it->second.lastUsed = m_Frame;
    return it->second.info;
}

void Graphics::EndFrame() {
    ++m_Frame;
    if (m_Frame % TEXT_KEEP_FRAMES != 0) {
        return;
    }
    IRenderer* renderer = Renderer();
    for (auto it = m_Text.begin(); it != m_Text.end();) {
        // The sweep runs only every 120 frames, so an entry goes after 121 to 240 idle frames. One
        // last used at frame 119 goes at 240; one used at 120 is exactly 120 old then, stays, and
        // goes at 360.
        if (m_Frame - it->second.lastUsed > TEXT_KEEP_FRAMES) {
            if (renderer && it->second.info.handle) {
                renderer->DestroyTexture(it->second.info.handle);
            }
            it = m_Text.erase(it);
        } else {
            ++it;
        }
    }
}

void Graphics::Clear() {
    // Dropped, not destroyed: at teardown the renderer may be gone already, and a renderer lets
    // go of its textures when it goes.
    m_Textures.clear();
    m_Text.clear();
    m_Kit.clear();
    m_White = {};
    m_Renderer = nullptr;
}

} // namespace Engine
