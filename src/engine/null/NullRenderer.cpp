/*
 * Keeps a table of texture sizes by id and checks updates against it, so callers meet real
 * argument checks while no pixels are stored. Creation fills the table, updates only look in it,
 * and Draw and Present just leave counts behind.
 */
#include "engine/null/NullRenderer.h"

namespace Engine {

TextureHandle NullRenderer::CreateTexture(int width, int height, TextureUsage usage) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Ids count up from 1, so the handle of a destroyed texture does not match the next one made.
    TextureHandle handle{m_NextId++};
    m_Textures[handle.id] = {width, height, usage};
    return handle;
}

bool NullRenderer::UpdateTexture(TextureHandle texture, const uint8_t* rgba, int pitch) {
    auto it = m_Textures.find(texture.id);
    // Four bytes a pixel: a texture 100 wide needs a pitch of at least 400.
    return it != m_Textures.end() && !it->second.planar && rgba && pitch >= it->second.width * 4;
}

TextureHandle NullRenderer::CreatePlanarTexture(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    TextureHandle handle{m_NextId++};
    m_Textures[handle.id] = {width, height, TextureUsage::Streaming, true};
    return handle;
}

bool NullRenderer::UpdatePlanarTexture(TextureHandle texture, const PlanarImage& image) {
    auto it = m_Textures.find(texture.id);
    if (it == m_Textures.end() || !it->second.planar) {
        return false;
    }
    // Chroma planes are half as wide, rounded up: width 5 needs (5 + 1) / 2 = 3.
    const int chroma = (it->second.width + 1) / 2;
    return image.planes[0] && image.planes[1] && image.planes[2] && image.pitches[0] >= it->second.width &&
           image.pitches[1] >= chroma && image.pitches[2] >= chroma;
}

void NullRenderer::DestroyTexture(TextureHandle texture) {
    m_Textures.erase(texture.id);
}

void NullRenderer::BeginFrame(Color) {}

void NullRenderer::Draw(const DrawList& list) {
    m_LastDrawCount = list.Commands().size();
}

void NullRenderer::Present() {
    ++m_Frames;
}

bool NullRenderer::ReadPixels(PixelImage&) {
    return false;
}

bool NullRenderer::SaveScreenshot(const std::filesystem::path&, std::string& error) {
    error = "no renderer draws in this run";
    return false;
}

} // namespace Engine
