#pragma once
// The renderer that draws nothing: textures are bookkeeping only, there are no pixels to read.
// It counts what it was asked to do, for tests. Main thread only.
#include "engine/render/Renderer.h"

#include <map>

namespace Engine {

class NullRenderer : public IRenderer {
public:
    TextureHandle CreateTexture(int width, int height, TextureUsage usage) override;
    bool UpdateTexture(TextureHandle texture, const uint8_t* rgba, int pitch) override;
    TextureHandle CreatePlanarTexture(int width, int height) override;
    bool UpdatePlanarTexture(TextureHandle texture, const PlanarImage& image) override;
    void DestroyTexture(TextureHandle texture) override;
    void BeginFrame(Color clear) override;
    void Draw(const DrawList& list) override;
    void Present() override;
    bool ReadPixels(PixelImage& out) override;
    bool SaveScreenshot(const std::filesystem::path& file, std::string& error) override;

    size_t TextureCount() const { return m_Textures.size(); }
    int Frames() const { return m_Frames; }
    // Commands of the last Draw.
    size_t LastDrawCount() const { return m_LastDrawCount; }

private:
    struct Texture {
        int width, height;
        TextureUsage usage;
        bool planar = false;
    };
    std::map<uint32_t, Texture> m_Textures;
    uint32_t m_NextId = 1;
    int m_Frames = 0;
    size_t m_LastDrawCount = 0;
};

} // namespace Engine
