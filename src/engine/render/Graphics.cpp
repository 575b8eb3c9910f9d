#include "engine/render/Graphics.h"

#include "engine/store/BuildSettings.h"
#include "engine/core/Debug.h"
#include "engine/scene/World.h"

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

} // namespace

Graphics::Graphics() = default;

Graphics::~Graphics() = default;

Graphics& Graphics::Current() {
    return World::Get().Gfx();
}

void Graphics::InstallDecoders(std::shared_ptr<IImageDecoder> images, std::shared_ptr<ITextRasterizer> text) {
    Installed().images = std::move(images);
    Installed().text = std::move(text);
}

bool Graphics::HasTextRasterizer() {
    return Installed().text != nullptr;
}

IRenderer* Graphics::Renderer() {
    IRenderer* now = World::Get().Renderer();
    if (now != m_Renderer) {
        // The old renderer may be gone already: its handles are dropped, not destroyed.
        m_Textures.clear();
        m_Text.clear();
        m_White = {};
        m_Renderer = now;
    }
    return m_Renderer;
}

TextureInfo Graphics::Upload(const PixelImage& image) {
    TextureInfo info;
    info.width = image.width;
    info.height = image.height;
    IRenderer* renderer = Renderer();
    if (renderer && image.width > 0 && image.height > 0) {
        info.handle = renderer->CreateTexture(image.width, image.height, TextureUsage::Static);
        if (info.handle && !renderer->UpdateTexture(info.handle, image.rgba.data(), image.width * 4)) {
            renderer->DestroyTexture(info.handle);
            info.handle = {};
        }
    }
    return info;
}

const TextureInfo& Graphics::Texture(std::string_view assetPath) {
    Renderer();
    if (auto it = m_Textures.find(assetPath); it != m_Textures.end()) {
        return it->second;
    }
    PixelImage image;
    std::string error;
    const std::filesystem::path relative(assetPath);
    bool inside = !assetPath.empty() && !relative.is_absolute();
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
    return m_Textures.emplace(std::string(assetPath), info).first->second;
}

TextureHandle Graphics::White() {
    IRenderer* renderer = Renderer();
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
            entry.info = Upload(image);
        } else {
            const Vector2 size = MeasureText(text, pixelSize);
            entry.info.width = static_cast<int>(size.x);
            entry.info.height = static_cast<int>(size.y);
        }
        it = m_Text.emplace(m_Probe, entry).first;
    }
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
    m_White = {};
    m_Renderer = nullptr;
}

} // namespace Engine
