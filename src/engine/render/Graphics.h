#pragma once
// Pictures and text for drawing: PNG textures by their path under the assets folder (loaded
// once), a plain white texture, and text turned into textures cached per string and pixel size,
// with measuring. The decoders (PNG, the font) are installed once per process by the SDL back
// end; without them a picture has no pixels (its size is 0) and text is measured from a fixed
// advance. One per world; textures live on the world's renderer. Main thread only.
#include "engine/render/ArtKit.h"
#include "engine/render/Renderer.h"
#include "engine/core/Vector.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

struct TextureInfo {
    TextureHandle handle; // empty without a renderer, or when the picture did not load
    int width = 0;
    int height = 0;
    SliceBorder slice; // a shape drawn sliced: the texture pixels its corners take
};

class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    virtual bool Decode(const std::filesystem::path& file, PixelImage& out, std::string& error) = 0;
};

class ITextRasterizer {
public:
    virtual ~ITextRasterizer() = default;
    // Width and height in pixels of one line of text at a pixel size.
    virtual Vector2 Measure(std::string_view text, int pixelSize) = 0;
    // White text on transparent pixels, tinted when drawn.
    virtual bool Rasterize(std::string_view text, int pixelSize, PixelImage& out, std::string& error) = 0;
};

class Graphics {
public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    static Graphics& Current();
    // For every world of the process; the SDL back end installs its own.
    static void InstallDecoders(std::shared_ptr<IImageDecoder> images, std::shared_ptr<ITextRasterizer> text);
    static bool HasTextRasterizer();

    // A PNG under the assets folder ("resources/ui/button.png"); one error line the first time
    // it cannot be read, then an empty texture of size 0.
    const TextureInfo& Texture(std::string_view assetPath);
    // A shape of the art kit ("kit:knob") drawn for about `pixels` pixels across (a sliced one: its
    // corner radius), at the next of a few fixed sizes so a shape that grows and shrinks is not
    // drawn again every frame. A name the kit lacks: one error line, then an empty texture.
    const TextureInfo& Kit(std::string_view name, float pixels);
    // A 1x1 white texture: plain rectangles are drawn with it, tinted.
    TextureHandle White();
    Vector2 MeasureText(std::string_view text, int pixelSize);
    // The text's texture; its size is the text's size in pixels.
    const TextureInfo& TextTexture(std::string_view text, int pixelSize);

    // Appends `texture` in `dest` (draw space), its sliced edges `corner` pixels wide on screen
    // (at most half the rectangle's side) and the rest stretched; unsliced textures stretch whole.
    static void AddSliced(DrawList& list, const TextureInfo& texture, const RectF& dest, float corner,
                          const Color& tint);

    // Once a frame: text textures not drawn for a while are let go (labels that change often).
    void EndFrame();
    // Forgets every texture (the end of a run).
    void Clear();
    size_t TextCacheSize() const { return m_Text.size(); }

private:
    struct TextKey {
        std::string text;
        int size;
        bool operator<(const TextKey& o) const { return size != o.size ? size < o.size : text < o.text; }
    };
    struct TextEntry {
        TextureInfo info;
        int64_t lastUsed = 0;
    };
    // Textures belong to one renderer: a new one (or none) starts the caches over.
    IRenderer* Renderer();
    TextureInfo Upload(const PixelImage& image, TextureUsage usage = TextureUsage::Static);

    IRenderer* m_Renderer = nullptr;
    std::map<std::string, TextureInfo, std::less<>> m_Textures;
    std::map<TextKey, TextEntry> m_Text;
    std::map<TextKey, TextureInfo> m_Kit;
    TextureHandle m_White;
    int64_t m_Frame = 0;
    TextKey m_Probe; // reused for lookups, so a cached text costs no allocation
};

} // namespace Engine
